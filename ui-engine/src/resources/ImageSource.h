// The pictures of a document by URL as the page writes them (img src, url()), decoded from
// the bytes its load fetched: the URL is resolved as the load resolved it, so what was
// fetched is what is found.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dom/Document.h"
#include "image/Image.h"

namespace UiEngine {

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Null when the picture is missing or can't be decoded. `resolvedUrl` receives the URL used.
  virtual std::shared_ptr<Image> ImageFor(Document& doc, const std::string& url, std::wstring& resolvedUrl) = 0;
};

// The document's resources, each decoded once per URL.
class DocumentImageSource : public ImageSource {
 public:
  std::shared_ptr<Image> ImageFor(Document& doc, const std::string& url, std::wstring& resolvedUrl) override;

 private:
  std::map<std::wstring, std::shared_ptr<Image>> decoded_;
};

}  // namespace UiEngine
