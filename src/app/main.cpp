// Program entry. The working window grows with the subsystems; until the
// start-up and login exist it only shows the program's caption.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("Form1"));
    window.setWindowTitle(QStringLiteral("ZAV Zavador"));
    window.resize(1328, 697);
    window.show();
    return app.exec();
}
