#include "app/MainWindow.h"
#include "app/Texts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(Texts::AppTitle);
    QApplication::setApplicationVersion(QStringLiteral(FLASH_FIRMWARE_VERSION));
    frmMicroPrj window;
    window.show();
    return QApplication::exec();
}
