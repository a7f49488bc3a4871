#pragma once
// The record every view is built with. Copying is member-wise; a view keeps its own copy.
#include <windows.h>

#include <boost/shared_ptr.hpp>

#include <memory>

namespace GuiFramework {

struct IGuiLoop;
struct IStorage;
struct ILocalizer;
struct ITranslator;

struct ViewContext {
  HINSTANCE instance = nullptr;            // registers the class, creates windows and dialog boxes
  boost::shared_ptr<IGuiLoop> loop;        // locked by each view window while it exists
  std::shared_ptr<IStorage> storage;       // pages and every resource they ask for
  HICON icon = nullptr;                    // class icon; never destroyed by the framework
  HCURSOR cursor = nullptr;                // class cursor
  HICON smallIcon = nullptr;               // small class icon
  std::shared_ptr<ILocalizer> localizer;   // may be empty
  boost::shared_ptr<ITranslator> translator; // may be empty
};

} // namespace GuiFramework
