#include "resources/ImageSource.h"

#include "core/Url.h"
#include "core/Utf.h"

namespace UiEngine {

std::shared_ptr<Image> DocumentImageSource::ImageFor(Document& doc, const std::string& url, std::wstring& resolvedUrl) {
  // img src is relative to the page; a url() of a style sheet arrives resolved against its sheet.
  resolvedUrl = ResolveUrl(doc.baseUrl(), Utf8ToUtf16(url));
  auto cached = decoded_.find(resolvedUrl);
  if (cached != decoded_.end()) return cached->second;
  const Resource* r = doc.ResourceFor(resolvedUrl);
  std::shared_ptr<Image> image;
  if (r && r->bytes && !r->bytes->empty()) image = DecodeImage(r->bytes->data(), r->bytes->size(), resolvedUrl);
  // Only a decoded answer is kept: the bytes may arrive later (a load notification).
  if (image || (r && r->bytes && !r->bytes->empty())) decoded_[resolvedUrl] = image;
  return image;
}

}  // namespace UiEngine
