#pragma once

// The admin tab's page "Button Funktionen": the optional controls of X20
// (`EN_CB_CTR1`..`EN_CB_CTR4`, stored with "Speichern", read back with
// "zeigen"), the boxes that show the invoice page's buttons and the automatic
// Word template page, and the options the Word generators read. The controls
// it governs are found by object name below `PageControl1`, when a box is
// clicked.

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace zav::core {
class Session;
}

namespace zav::app {

class ButtonFunctionsPanel : public QWidget {
    Q_OBJECT
public:
    // `stored` receives the stored (scrambled) text after "Speichern".
    ButtonFunctionsPanel(core::Session& session, QTabWidget* PageControl1,
                         std::function<void(const QString& stored)> stored);

    // With "X20": ticks the optional boxes as stored and runs their click
    // handlers; with any other key unticks them.
    void SetButtonsConfig(const QString& key);

    // Component order of the optional boxes, which is their order in X20.
    QCheckBox* EN_CB_CTR2 = nullptr;
    QCheckBox* EN_CB_CTR1 = nullptr;
    QCheckBox* EN_CB_CTR3 = nullptr;
    QCheckBox* EN_CB_CTR4 = nullptr;
    QPushButton* BBT_ShowButtons = nullptr;
    QPushButton* BBT_SaveConfigButtons = nullptr;
    // The three import buttons belong to the calculation import, which
    // connects their clicks.
    QPushButton* BBT_Import_Calc = nullptr;
    QPushButton* BBT_Man_Import_Calc = nullptr;
    QPushButton* BBT_DAT_SD2 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CB_CalcImport = nullptr;  // options the Word generators read
    QCheckBox* CB_PicImport = nullptr;
    QCheckBox* CB_CreateNewDoc = nullptr;
    QCheckBox* CB_TBS_WordAutoTemplate = nullptr;
    QCheckBox* CheckBox22 = nullptr;

protected:
    // The Word options as the session holds them: a generator may have unticked one.
    void showEvent(QShowEvent* event) override;

signals:
    // `EN_CB_CTR1`: the payments grid of the customer list is to be shown
    // (expanded) or hidden.
    void accountWindowRequested(bool expand);

private:
    void BBT_ShowButtonsClick();
    void BBT_SaveConfigButtonsClick();
    void optionalBoxClick(QCheckBox* box);
    void CheckBox10Click();
    void CheckBox8Click();
    void CheckBox11Click();
    void CB_TBS_WordAutoTemplateClick();
    void setNamedVisible(const QString& name, bool visible);

    core::Session& m_session;
    QTabWidget* m_pageControl1;
    std::function<void(const QString&)> m_stored;
};

}  // namespace zav::app
