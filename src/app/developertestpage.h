#pragma once

// The developer test tab `TBS_Test`: its page control `PageControl8` with the
// scramble tools ("SaveUserData", `TabSheet3`), the sortable report grid with
// the paid-flag toggle ("XML Read", `TabSheet15`) and the AudaTex page's memo
// `Memo9` with the XML read test, and `TabSheet8` with the load of an XML file
// into the scratch table. Showing the tab filters the claim history to its to-dos. Other
// subsystems add their trial pages to `PageControl8`. The button `CallMsWord`
// ("Word") makes the current report's Word document from the test template.

#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::shell {
class Desktop;
}

namespace zav::app {

class DeveloperTestPage : public QWidget {
    Q_OBJECT
public:
    // Builds the pages into `host` (the page `TBS_Test`) and follows its
    // showing. Documents open with `desktop` (the real desktop when null).
    DeveloperTestPage(core::Session& session, QWidget* host, shell::Desktop* desktop = nullptr);
    ~DeveloperTestPage() override;

    void TBS_TestShow();
    void Button7Click();
    void Button21Click();
    void DBGrid62TitleClick(int column);
    void Button25Click();
    void CallMsWordClick();
    // The XML tools, with the administrator lock open only: the read test
    // ("XMLReadTest") and the load of an XML file into the scratch table
    // without emptying it ("XMLFileds2DB").
    void Button5Click();
    void Button26Click();

    QTabWidget* PageControl8 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;
    QPlainTextEdit* Memo5 = nullptr;
    QPlainTextEdit* Memo6 = nullptr;
    QPlainTextEdit* Memo7 = nullptr;
    QPlainTextEdit* Memo8 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button21 = nullptr;
    QWidget* TabSheet15 = nullptr;
    QTableView* DBGrid62 = nullptr;
    QPushButton* Button25 = nullptr;
    QPushButton* CallMsWord = nullptr;
    QWidget* AudaImport = nullptr;
    QPlainTextEdit* Memo9 = nullptr;
    QPushButton* Button5 = nullptr;
    QWidget* TabSheet8 = nullptr;
    QPushButton* Button26 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    core::Session& m_session;
    QWidget* m_host;
    std::unique_ptr<shell::Desktop> m_ownDesktop;
    shell::Desktop* m_desktop;
};

}  // namespace zav::app
