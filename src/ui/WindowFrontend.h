#pragma once
// A front end that shows the window on a screen: it mirrors the window
// layer and sends the user's input to it, and runs the message loop until
// the run has ended. The Qt window implements it; the program picks it when
// a display can be used.

#include "ui/FrontendView.h"

namespace corvane {

class FrontendHost;
class MessageLoop;
class SignalPipe;

class WindowFrontend : public FrontendView {
 public:
  // The input goes to host from now on (the window is made during the
  // start-up, before Run).
  virtual void SetHost(FrontendHost& host) = 0;
  virtual void Run(FrontendHost& host, MessageLoop& loop, SignalPipe* signals) = 0;
};

}  // namespace corvane
