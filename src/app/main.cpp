// Ornivel: the desktop program.

#include <QApplication>

#include "app/DarkLook.h"
#include "app/Mainfrm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ornivel"));
    ornivel::ApplyDarkLook(app);
    ornivel::TMainForm main;
    main.show();
    return app.exec();
}
