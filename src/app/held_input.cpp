#include "app/held_input.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace korvane {

namespace {

struct Waiting {
  QPointer<QObject> Context;
  std::function<void()> Run;
};

bool held = false;
// Counts the releases: a delivery pass that sees a later one leave the waiting work to it.
unsigned releases = 0;
bool pending = false;
std::vector<Waiting> waiting;

void DeliverHeldInput(unsigned release) {
  // Held again meanwhile (one lock after another within a command): the last release
  // delivers.
  if (held || release != releases) return;
  // The queue's user input, and whatever that input started, at the top of the event loop;
  // the window system's events take more than one pass to become widgets' events.
  constexpr int kDeliveryMs = 50;
  QCoreApplication::processEvents(QEventLoop::AllEvents, kDeliveryMs);
  if (held || release != releases) return;
  pending = false;
  std::vector<Waiting> due = std::exchange(waiting, {});
  for (Waiting& w : due)
    if (w.Context) w.Run();
}

}  // namespace

void HoldUserInput(bool on) {
  if (on == held) return;
  held = on;
  if (on) {
    pending = true;
    return;
  }
  const unsigned release = ++releases;
  if (QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), [release] { DeliverHeldInput(release); });
  else
    pending = false;
}

bool UserInputHeld() {
  return held;
}

bool HeldInputPending() {
  return pending;
}

void RunDueEvents() {
  QCoreApplication::processEvents(held ? QEventLoop::ExcludeUserInputEvents
                                       : QEventLoop::AllEvents);
}

void AfterHeldInput(QObject* context, std::function<void()> run) {
  if (!pending) {
    run();
    return;
  }
  waiting.push_back({context, std::move(run)});
}

}  // namespace korvane
