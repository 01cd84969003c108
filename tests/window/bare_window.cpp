// A bare Qt window with the game's menu and nothing in it: what the toolkit
// costs by itself under the same key presses, the baseline of the window
// harness.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Start"))->setShortcut(QKeySequence(Qt::Key_F2));
  file->addAction(QStringLiteral("S&top"));
  QObject::connect(file->addAction(QStringLiteral("&Exit")), &QAction::triggered, &app,
                   &QApplication::quit);
  auto* view = new QWidget(&window);
  view->setFocusPolicy(Qt::StrongFocus);
  view->setMinimumSize(650, 505);
  window.setCentralWidget(view);
  window.show();
  view->setFocus();
  return app.exec();
}
