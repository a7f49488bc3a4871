// Loads what a parsed page refers to: style sheets of link and style elements (with
// their @import sheets ahead of them), @font-face fonts, images of img elements and of
// url() in style sheets and style attributes. Each URL is asked for once, in document
// order, depth first through a sheet's imports, then its fonts, then its images.
#pragma once

#include "dom/Document.h"
#include "resources/ResourceLoader.h"

namespace UiEngine {

// Returns false when loading stopped early (the loader gave up, e.g. its window is gone).
bool LoadSubresources(Document& doc, ResourceLoader* loader);

}  // namespace UiEngine
