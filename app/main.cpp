#include "product_info.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString name = QString::fromUtf8(tessaly::product::kName.data(),
                                           static_cast<qsizetype>(tessaly::product::kName.size()));
    QApplication::setApplicationName(name);
    QApplication::setOrganizationName(name);
    QApplication::setApplicationVersion(QString::fromUtf8(tessaly::product::kVersion.data(),
                                                          static_cast<qsizetype>(tessaly::product::kVersion.size())));
    QMainWindow window;
    window.setWindowTitle(name);
    window.show();
    return QApplication::exec();
}
