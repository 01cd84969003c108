// A bare Qt window with the game's menu: what the toolkit costs by itself
// under the same key presses, the baseline of the window harness.
//
//   bare_window [--repaint MS | --flush MS]
//
// With --repaint it also repaints two small places every MS milliseconds,
// as the game does at each of its timer events: the toolkit's own cost of
// a frame at the game's rate. With --flush it puts them straight into the
// window's backing store and flushes it instead, as the game's window does
// with the pictures that moved: the toolkit's floor of such a frame.
#include <QApplication>
#include <QBackingStore>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Fills what it is asked to repaint, in a colour that changes every frame.
class View : public QWidget {
 public:
  int frame = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    for (const QRect& r : event->region()) p.fillRect(r, frame % 2 ? Qt::red : Qt::blue);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // As the game does: no shared-memory image, no bus daemon of its own.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  const bool flush = argc == 3 && std::strcmp(argv[1], "--flush") == 0;
  const int repaint_ms =
      argc == 3 && (flush || std::strcmp(argv[1], "--repaint") == 0) ? std::atoi(argv[2]) : 0;
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Start"))->setShortcut(QKeySequence(Qt::Key_F2));
  file->addAction(QStringLiteral("S&top"));
  QObject::connect(file->addAction(QStringLiteral("&Exit")), &QAction::triggered, &app,
                   &QApplication::quit);
  auto* view = new View;
  view->setFocusPolicy(Qt::StrongFocus);
  view->setAttribute(Qt::WA_OpaquePaintEvent);
  view->setMinimumSize(650, 505);
  window.setCentralWidget(view);
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, view, [view, flush] {
    ++view->frame;
    const int x = (view->frame * 17) % 600;
    const QRect places[] = {QRect(x, 200, 40, 40), QRect((x + 300) % 600, 400, 40, 40)};
    if (!flush) {
      for (const QRect& r : places) view->update(r);
      return;
    }
    QBackingStore* store = view->backingStore();
    QWindow* handle = view->window()->windowHandle();
    if (store == nullptr || handle == nullptr || !handle->isExposed()) return;
    const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
    QRegion region;
    for (const QRect& r : places) region += r.translated(at);
    store->beginPaint(region);
    if (auto* image = dynamic_cast<QImage*>(store->paintDevice());
        image != nullptr && image->depth() == 32 && image->rect().contains(region.boundingRect())) {
      const QRgb colour = view->frame % 2 ? 0xFFFF0000u : 0xFF0000FFu;
      for (const QRect& r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
          auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
          std::fill(row + r.left(), row + r.right() + 1, colour);
        }
      }
    }
    store->endPaint();
    store->flush(region, handle);
  });
  if (repaint_ms > 0) tick.start(repaint_ms);
  window.show();
  view->setFocus();
  return app.exec();
}
