// The window icon is an SVG in the window library's resources. Qt draws it only through its svg
// plugins, which nothing links: a missing plugin or a broken resource leaves the window without an
// icon and no message. This draws it as main() gets it.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "icons/window_icon.h"

class WindowIconTest : public QObject {
  Q_OBJECT

 private slots:
  void draws_the_tile() {
    const QIcon icon(QString::fromLatin1(ordola::WINDOW_ICON));
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    QCOMPARE(image.size(), QSize(64, 64));
    // The rounded tile leaves the corner clear and covers the middle.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(32, 8)), 255);
  }
};

QTEST_MAIN(WindowIconTest)
#include "window_icon_test.moc"
