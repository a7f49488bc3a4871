#pragma once
// The optional localisation services of a view context, as far as the framework calls them.
// No implementation exists in this program.
#include <UiEngine/Api.h>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include <memory>

namespace GuiFramework {

class HtmlView;
struct IStorage;

// Opaque to the framework: received from the localizer, handed to the translator.
struct ILocale {
  virtual ~ILocale() = default;
};

struct ILocalizer {
  typedef boost::signals2::slot<void(std::shared_ptr<ILocale>)> LocaleSlot;

  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual std::shared_ptr<ILocale> CurrentLocale() = 0;
  virtual void Init(std::shared_ptr<IStorage> storage) = 0;
  virtual bool IsInitialized() = 0;
  virtual void Reserved6() = 0;
  virtual void Reserved7() = 0;
  virtual void Reserved8() = 0;
  // The slot is called with the new locale whenever the locale changes.
  virtual boost::signals2::connection Connect(const LocaleSlot& slot) = 0;

  virtual ~ILocalizer() = default;
};

struct ITranslator {
  virtual void Apply(std::shared_ptr<ILocale> locale, HtmlView* view) = 0;
  virtual void TranslateItem(std::shared_ptr<ILocale> locale, HtmlView* view, UINT a, UINT b) = 0;
  // Answers a script call (method id 257) on a page element; non-zero means handled.
  virtual int OnScriptCall(std::shared_ptr<ILocalizer> localizer, HELEMENT he, METHOD_PARAMS* params) = 0;

  virtual ~ITranslator() = default;
};

} // namespace GuiFramework
