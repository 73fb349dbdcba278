#include <QtTest/QtTest>

#include "app/main_window.h"

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void OpensAndCloses() {
    korvane::Tmain_unificada window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.close());
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
