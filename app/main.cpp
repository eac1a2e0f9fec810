// Program entry: a window showing the surface's starting picture.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "platform/bitmap.h"
#include "surface/zelDrawImage.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vorbel::TzelDrawImage surface;
  vorbel::TBitmap& pic = surface.Picture();
  QImage img(pic.ScanLine(0), pic.Width(), pic.Height(), pic.RowStep(), QImage::Format_RGB32);
  QLabel label;
  label.setWindowTitle("Vorbel");
  label.setPixmap(QPixmap::fromImage(img));
  label.show();
  return app.exec();
}
