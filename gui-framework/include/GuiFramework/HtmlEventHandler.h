/*
 * Two base templates let a view receive engine callbacks as ordinary overridable members. Each
 * static entry point gets the view back as an untyped pointer, casts it to View and then to its
 * own base, and picks a handler by event group or notification code. The handler runs
 * synchronously, and its result becomes the engine's answer. The int and UINT defaults answer 0,
 * so a view overrides just the events it cares about.
 */
#pragma once
// The two entry points through which the engine reports to a view: the element procedure
// (DOM events of every element of the page) and the host callback (notifications). Each
// turns the engine's call into one virtual handler of the view and keeps every exception
// away from the engine.
#include <UiEngine/Api.h>

template <class View>
struct HtmlEventHandler {
  virtual void OnDetached(HELEMENT) {}
  virtual void OnAttached(HELEMENT) {}
  virtual HtmlEventHandler* GetEventHandler(HELEMENT) { return this; }
  virtual int OnMouse(HELEMENT, MOUSE_PARAMS*) { return 0; }
  virtual int OnKey(HELEMENT, KEY_PARAMS*) { return 0; }
  virtual int OnFocus(HELEMENT, FOCUS_PARAMS*) { return 0; }
  virtual int OnTimer(HELEMENT, TIMER_PARAMS*) { return 0; }
  virtual void OnElementSize(HELEMENT) {}
  virtual int OnScroll(HELEMENT, SCROLL_PARAMS*) { return 0; }
  virtual int OnDraw(HELEMENT, DRAW_PARAMS*) { return 0; }
  virtual int OnBehaviorMethodCall(HELEMENT, METHOD_PARAMS*) { return 0; }
  virtual int OnMethodCall(HELEMENT, METHOD_PARAMS*) { return 0; }
  // Button clicks and selection changes.
  virtual int OnBehaviorEvent(HELEMENT, BEHAVIOR_EVENT_PARAMS*) { return 0; }
  virtual int OnDataArrived(HELEMENT, DATA_ARRIVED_PARAMS*) { return 0; }
  virtual int OnGesture(HELEMENT, GESTURE_PARAMS*) { return 0; }
  virtual int OnExchange(HELEMENT, EXCHANGE_PARAMS*) { return 0; }
  virtual int OnScriptingMethodCall(HELEMENT, SCRIPTING_METHOD_PARAMS*) { return 0; }
  virtual int OnSubscriptionsRequest(HELEMENT, UINT*) { return 0; }

  // The element procedure registered for the view's window; tag is the view.
  static BOOL CALLBACK ElementProc(LPVOID tag, HELEMENT he, UINT evtg, LPVOID prms) {
    // Without a view there is no handler to call, so the event is answered as not handled.
    if (!tag)
      return 0;
    // The cast goes through View first because the tag lost its type on the way: HtmlView has
    // several bases, and this one need not start at the object's own address. The registered tag
    // must therefore be a View pointer, not a pointer to one of its bases.
    HtmlEventHandler* handler = static_cast<View*>(tag);
    try {
      switch (evtg) {
      case HANDLE_INITIALIZATION: {
        const UINT cmd = static_cast<INITIALIZATION_PARAMS*>(prms)->cmd;
        // Any other command calls no handler but is still answered with 1.
        if (cmd == BEHAVIOR_DETACH)
          handler->OnDetached(he);
        else if (cmd == BEHAVIOR_ATTACH)
          handler->OnAttached(he);
        return 1;
      }
      // This group's parameters are not passed on, and the handler returns nothing, so the answer
      // is 0 whatever the view does.
      case HANDLE_SIZE:
        handler->OnElementSize(he);
        return 0;
      // One method id is set apart for localisation and goes to OnMethodCall; other ids reach
      // OnBehaviorMethodCall with the same parameters.
      case HANDLE_METHOD_CALL: {
        METHOD_PARAMS* params = static_cast<METHOD_PARAMS*>(prms);
        if (params->methodID == LOCALIZE_METHOD_ID)
          return handler->OnMethodCall(he, params);
        return handler->OnBehaviorMethodCall(he, params);
      }
      case HANDLE_MOUSE: return handler->OnMouse(he, static_cast<MOUSE_PARAMS*>(prms));
      case HANDLE_KEY: return handler->OnKey(he, static_cast<KEY_PARAMS*>(prms));
      case HANDLE_FOCUS: return handler->OnFocus(he, static_cast<FOCUS_PARAMS*>(prms));
      case HANDLE_SCROLL: return handler->OnScroll(he, static_cast<SCROLL_PARAMS*>(prms));
      case HANDLE_TIMER: return handler->OnTimer(he, static_cast<TIMER_PARAMS*>(prms));
      case HANDLE_DRAW: return handler->OnDraw(he, static_cast<DRAW_PARAMS*>(prms));
      case HANDLE_DATA_ARRIVED: return handler->OnDataArrived(he, static_cast<DATA_ARRIVED_PARAMS*>(prms));
      case HANDLE_BEHAVIOR_EVENT: return handler->OnBehaviorEvent(he, static_cast<BEHAVIOR_EVENT_PARAMS*>(prms));
      case HANDLE_SCRIPTING_METHOD_CALL:
        return handler->OnScriptingMethodCall(he, static_cast<SCRIPTING_METHOD_PARAMS*>(prms));
      case HANDLE_EXCHANGE: return handler->OnExchange(he, static_cast<EXCHANGE_PARAMS*>(prms));
      case HANDLE_GESTURE: return handler->OnGesture(he, static_cast<GESTURE_PARAMS*>(prms));
      // Here prms is a plain UINT for the handler to fill in; the default leaves it untouched and
      // answers 0.
      case SUBSCRIPTIONS_REQUEST: return handler->OnSubscriptionsRequest(he, static_cast<UINT*>(prms));
      default: return 0;
      }
    } catch (...) {
      // A handler that throws counts as not having handled the event; nothing is logged at this
      // point.
      return 0;
    }
  }

protected:
  // Protected and not virtual: a view cannot be deleted through this base, only through its own
  // class.
  ~HtmlEventHandler() = default;
};

template <class View>
struct HtmlNotificationHandler {
  virtual UINT OnLoadData(SCN_LOAD_DATA*) { return 0; }
  virtual UINT OnDataLoaded(SCN_DATA_LOADED*) { return 0; }
  // No behavior factories are registered in this program: nothing to offer the request to.
  virtual UINT OnAttachBehavior(SCN_ATTACH_BEHAVIOR*) { return 0; }
  virtual UINT OnEngineDestroyed(SCN_ENGINE_DESTROYED*) { return 0; }
  virtual UINT OnPostedNotification(SCN_POSTED_NOTIFICATION*) { return 0; }
  virtual UINT OnGraphicsCriticalFailure(SCN_GRAPHICS_CRITICAL_FAILURE*) { return 0; }

  // The host callback registered for the view's window; callbackParam is the view.
  static UINT CALLBACK HostCallback(SCITER_CALLBACK_NOTIFICATION* pns, LPVOID callbackParam) {
    // Both pointers are used below: pns for its code, callbackParam as the view.
    if (!pns || !callbackParam)
      return 0;
    // The same view pointer can serve here and as the tag of ElementProc, since each cast adjusts
    // it to its own base.
    HtmlNotificationHandler* handler = static_cast<View*>(callbackParam);
    try {
      switch (pns->code) {
      // The code tells which structure pns really points at, so each case must pair its code with
      // the matching cast.
      case SC_LOAD_DATA: return handler->OnLoadData(reinterpret_cast<SCN_LOAD_DATA*>(pns));
      case SC_DATA_LOADED: return handler->OnDataLoaded(reinterpret_cast<SCN_DATA_LOADED*>(pns));
      case SC_ATTACH_BEHAVIOR: return handler->OnAttachBehavior(reinterpret_cast<SCN_ATTACH_BEHAVIOR*>(pns));
      case SC_ENGINE_DESTROYED: return handler->OnEngineDestroyed(reinterpret_cast<SCN_ENGINE_DESTROYED*>(pns));
      case SC_POSTED_NOTIFICATION:
        return handler->OnPostedNotification(reinterpret_cast<SCN_POSTED_NOTIFICATION*>(pns));
      case SC_GRAPHICS_CRITICAL_FAILURE:
        return handler->OnGraphicsCriticalFailure(reinterpret_cast<SCN_GRAPHICS_CRITICAL_FAILURE*>(pns));
      default: return 0;
      }
    } catch (...) {
      return 0;
    }
  }

protected:
  ~HtmlNotificationHandler() = default;
};
