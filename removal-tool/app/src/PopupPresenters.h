#pragma once
// The three popups as their presenters see them: small view interfaces with signals, and
// presenters that turn a click into the popup's result (a dialog command id).
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

// A question popup: yes, no and close, each a signal; Close posts WM_CLOSE to its window.
struct IQuestionView {
  virtual boost::signals2::connection ConnectOnClose(boost::function<void()> handler) = 0;
  virtual boost::signals2::connection ConnectOnYes(boost::function<void()> handler) = 0;
  virtual boost::signals2::connection ConnectOnNo(boost::function<void()> handler) = 0;
  virtual void Close() = 0;

protected:
  ~IQuestionView() = default;
};

struct IConfirmExitView : IQuestionView {};
struct IRestartView : IQuestionView {};

struct IErrorView {
  virtual boost::signals2::connection ConnectOnClose(boost::function<void()> handler) = 0;
  virtual void Close() = 0;
  virtual void SetErrorCode(unsigned long code) = 0;

protected:
  ~IErrorView() = default;
};

// Yes / No / close for a question popup; -1 until one of them.
template <class View>
class QuestionPresenter {
public:
  using ViewInterface = View;
  explicit QuestionPresenter(boost::shared_ptr<View> view) : view(view) {
    view->ConnectOnClose([this] { OnClose(); });
    view->ConnectOnYes([this] { OnYes(); });
    view->ConnectOnNo([this] { OnNo(); });
  }
  int Result() const { return result; }

  void OnClose() { Finish(8); } // IDCLOSE
  void OnYes() { Finish(6); }   // IDYES
  void OnNo() { Finish(7); }    // IDNO

private:
  void Finish(int value) {
    view->Close();
    result = value;
  }
  boost::shared_ptr<View> view;
  int result = -1;
};

class ConfirmExitPresenter : public QuestionPresenter<IConfirmExitView> {
public:
  using QuestionPresenter::QuestionPresenter;
};

class RestartPresenter : public QuestionPresenter<IRestartView> {
public:
  using QuestionPresenter::QuestionPresenter;
};

// The error popup only closes; its result never changes.
class ErrorPresenter {
public:
  using ViewInterface = IErrorView;
  explicit ErrorPresenter(boost::shared_ptr<IErrorView> view) : view(view) {
    view->ConnectOnClose([this] { OnClose(); });
  }
  int Result() const { return result; }

  void OnClose() { view->Close(); }

private:
  boost::shared_ptr<IErrorView> view;
  int result = -1;
};
