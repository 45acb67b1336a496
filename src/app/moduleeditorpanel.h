#pragma once

// One module editor of the admin tab ("Haupt-Module" for PageControl1 and X5,
// "Gutachten Module" for PageControl2 and X6): "zeigen" puts one check box per
// page of its control, ticked as the page's tab is shown; "Speichern" stores
// the ticks as the control's module flags and shows the pages as the
// visibility rule then says; "verbergen" removes the boxes.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QPushButton;
class QTabWidget;

namespace zav::core {
class Session;
}

namespace zav::app {

class ModuleEditorPanel : public QWidget {
    Q_OBJECT
public:
    // `key` is "X5" or "X6"; the buttons' object names carry `suffix`
    // ("BBT_ShowModules" + suffix). `saved` receives the key, the flags and
    // the stored text after each successful save.
    ModuleEditorPanel(core::Session& session, QTabWidget* control, const QString& key, const QString& name,
                      const QString& suffix,
                      std::function<void(const QString& key, const QString& flags, const QString& stored)> saved);

    void BBT_ShowModulesClick();
    void BBT_HideModulesClick();
    void BBT_SaveConfigClick();

    QPushButton* BBT_ShowModules = nullptr;
    QPushButton* BBT_HideModules = nullptr;
    QPushButton* BBT_SaveConfig = nullptr;

private:
    core::Session& m_session;
    QTabWidget* m_control;
    QString m_key;
    QGridLayout* m_boxes = nullptr;
    std::vector<QPointer<QCheckBox>> m_boxSlots;  // by page index of the control
    std::function<void(const QString&, const QString&, const QString&)> m_saved;
};

}  // namespace zav::app
