/*
 * Runs the popup presenters against fake views in which each button is a signal that the test
 * fires itself. A presenter must exist before a signal is fired, because its handlers have to be
 * connected by then. Afterwards the test reads the presenter's result and how often the view was
 * asked to close.
 */
#include "PopupPresenters.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/signals2/signal.hpp>

namespace {

// One template serves both question interfaces, since they declare the same four methods; Close
// only counts, so a second call would show up as 2.
template <class Interface>
class FakeQuestionView : public Interface {
public:
  boost::signals2::connection ConnectOnClose(boost::function<void()> handler) override { return close.connect(handler); }
  boost::signals2::connection ConnectOnYes(boost::function<void()> handler) override { return yes.connect(handler); }
  boost::signals2::connection ConnectOnNo(boost::function<void()> handler) override { return no.connect(handler); }
  void Close() override { ++closed; }

  boost::signals2::signal<void()> close, yes, no;
  int closed = 0;
};

template <class Presenter, class Interface>
void CheckQuestion() {
  struct Case {
    const char* label;
    // A pointer to member lets a table row name the signal to fire; it is bound to the fresh view
    // of each round.
    boost::signals2::signal<void()> FakeQuestionView<Interface>::*signal;
    int result;
  };
  const Case cases[] = {
      {"yes", &FakeQuestionView<Interface>::yes, 6},
      {"no", &FakeQuestionView<Interface>::no, 7},
      {"close button", &FakeQuestionView<Interface>::close, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto view = boost::make_shared<FakeQuestionView<Interface>>();
    Presenter presenter(view);
    // -1 stands until a button is chosen, so a result left at -1 after the signal means that its
    // handler did not run.
    EXPECT_EQ(-1, presenter.Result());
    ((*view).*c.signal)();
    EXPECT_EQ(c.result, presenter.Result());
    EXPECT_EQ(1, view->closed);
  }
  // Ended without a choice.
  auto view = boost::make_shared<FakeQuestionView<Interface>>();
  Presenter presenter(view);
  EXPECT_EQ(-1, presenter.Result());
  EXPECT_EQ(0, view->closed);
}

TEST(PopupPresenters, ExitQuestionGivesTheCommandOfTheClickedButton) {
  CheckQuestion<ConfirmExitPresenter, IConfirmExitView>();
}

TEST(PopupPresenters, RestartQuestionGivesTheCommandOfTheClickedButton) {
  CheckQuestion<RestartPresenter, IRestartView>();
}

class FakeErrorView : public IErrorView {
public:
  boost::signals2::connection ConnectOnClose(boost::function<void()> handler) override { return close.connect(handler); }
  void Close() override { ++closed; }
  void SetErrorCode(unsigned long) override {}
  boost::signals2::signal<void()> close;
  int closed = 0;
};

TEST(PopupPresenters, ErrorPopupClosesAndKeepsItsResult) {
  auto view = boost::make_shared<FakeErrorView>();
  ErrorPresenter presenter(view);
  // Unlike the questions, closing this popup leaves the result at -1.
  view->close();
  EXPECT_EQ(1, view->closed);
  EXPECT_EQ(-1, presenter.Result());
}

} // namespace
