// Program entry: the main window, the event loop, and the exit code.
#include "app/germanlocale.h"
#include "app/mainwindow.h"
#include "platform/ui/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <exception>

namespace {

void showFatal(const QString& text)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("ZAV"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::Critical);
    box.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ZAV"));
    zav::app::UseGermanLanguage(app);
    try {
        zav::app::MainWindow window;
        if (zav::app::StartsMaximized(window.geometry(), window.screen()->availableGeometry()))
            window.showMaximized();
        else
            window.show();
        return app.exec();
    } catch (const zav::ui::SessionExit& exit) {
        return exit.code();
    } catch (const std::exception& e) {
        showFatal(QString::fromUtf8(e.what()));
    } catch (...) {
        showFatal(QString());
    }
    // An error that ended the program is no success.
    return 1;
}
