/*
 * Carries out the configuration pages' actions on a System table the caller passes as `rows`. Each
 * page is a filter on the Typ and Feld columns. Each action asks for a file or a value, checks it,
 * writes the row through UpsertSystemRow and filters `rows` again so the page shows the result. A
 * template or logo file is accepted only from the template folder and stored by bare file name,
 * while the DAT program is stored with its full path. Most actions return false or nullopt before
 * writing anything when the user cancels or a check fails.
 */
#include "configuration.h"

#include "core/inputbox.h"
#include "core/mailsecrets.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zav::app {

using namespace zav::core;
using db::Filter;
using db::Table;

namespace {

const QString kTyp = QStringLiteral("Typ");
const QString kFeld = QStringLiteral("Feld");
const QString kWordTemplateTyp = QStringLiteral("Word-Template");
const QString kDatTyp = QStringLiteral("Benutzer-Konfiguration-DAT");
const QString kDatFeld = QStringLiteral("DAT-Pfad");
const QString kLogoFeld = QStringLiteral("UserDocLogo");
const QString kTemplateCaption = QStringLiteral("Word-Vorlage anlegen ");

// Both kinds share the Typ "Word-Template" and differ only in this Feld value.
QString templateFeld(TemplateKind kind)
{
    return kind == TemplateKind::Auto ? QStringLiteral("Word-Vorlage-Auto") : QStringLiteral("Word-Vorlage");
}

ConfigPage templatePage(TemplateKind kind)
{
    return kind == TemplateKind::Auto ? ConfigPage::WordAutoTemplate : ConfigPage::WordTemplate;
}

// The chosen file's name when it lies in the template folder itself (the
// folder compared exactly, letter case included); nullopt after saying why not.
std::optional<QString> nameInTemplateFolder(Session& session, const QString& chosen)
{
    // Both sides are cleaned so that trailing slashes and "." parts do not matter. The comparison
    // is otherwise exact, so a file in a subfolder such as ".../template/sub/a.docx" is refused.
    const QString folder = QDir::cleanPath(session.layout().templateFolder());
    const QFileInfo file(chosen);
    if (QDir::cleanPath(file.absolutePath()) != folder) {
        session.dialogs().message(QStringLiteral("Sie können nur Vorlagen aus dem Verzeichnis 'template' auswählen."),
                                  kTemplateCaption);
        return std::nullopt;
    }
    return file.fileName();
}

// A Word template from the template folder, as a .docx file; nullopt after saying why not.
std::optional<QString> wordTemplateName(Session& session, const QString& chosen)
{
    std::optional<QString> name = nameInTemplateFolder(session, chosen);
    // A nullopt from the folder check passes through without a second message. The suffix check
    // ignores case, so "Brief.DOCX" passes and "Brief.doc" is refused. suffix() takes only the
    // part after the last dot, so "a.v2.docx" passes too.
    if (name && QFileInfo(*name).suffix().compare(QStringLiteral("docx"), Qt::CaseInsensitive) != 0) {
        session.dialogs().message(
            QStringLiteral("Word-Vorlagen müssen im Format .docx vorliegen. Dateien im alten Word-Format (.doc) "
                           "kann das Programm nicht lesen; bitte speichern Sie die Vorlage in Word oder "
                           "LibreOffice als .docx."),
            kTemplateCaption);
        return std::nullopt;
    }
    return name;
}

// The second filter entry lets any file be picked, and wordTemplateName checks the result
// afterwards.
QString chooseWordTemplate(Session& session, const QString& title)
{
    return session.dialogs().openFile(title, session.layout().templateFolder(),
                                      QStringLiteral("Word-Vorlage (*.docx);;Alle Dateien (*)"));
}

// The current row of `rows` when it is a template row of `kind`.
bool onTemplateRow(Table& rows, TemplateKind kind)
{
    // Returns false on a closed or empty table as well as on a row of another Typ or kind, so the
    // callers then do nothing.
    return rows.isOpen() && !rows.eof() && rows.value(kTyp).toString() == kWordTemplateTyp
        && rows.value(kFeld).toString() == templateFeld(kind);
}

// Writes `values` into the row `id` and stands there again, under `page`'s filter.
void changeRow(Table& rows, const QVariant& id, ConfigPage page, const SystemValues& values)
{
    // After the write, the page filter is set again and the row is found again by its ID. The page
    // then shows its own rows with the cursor on the changed row.
    UpsertSystemRow(rows, Filter::eq(QStringLiteral("ID"), id), values);
    SetFilterAndCount(rows, ConfigPageFilter(page));
    rows.locate(QStringLiteral("ID"), id);
}

// Another file for the current template row of `kind`, asked under `title`.
bool changeTemplateFile(Session& session, Table& rows, TemplateKind kind, const QString& title)
{
    if (!onTemplateRow(rows, kind))
        return false;
    // The row is taken before the file dialog, which lets the rows move meanwhile.
    const QVariant id = rows.value(QStringLiteral("ID"));
    const QString chosen = chooseWordTemplate(session, title);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (chosen.isEmpty())
        return false;
    const std::optional<QString> name = wordTemplateName(session, chosen);
    if (!name)
        return false;
    // Only WertText is written, so the row's Label and Beschreibung stay as they were.
    changeRow(rows, id, templatePage(kind), {{QStringLiteral("WertText"), *name}});
    return true;
}

}  // namespace

Filter ConfigPageFilter(ConfigPage page)
{
    switch (page) {
    case ConfigPage::EmailAccount:
        return Filter::eq(kTyp, QStringLiteral("Benutzer-Konfiguration-Email"));
    case ConfigPage::Firmendaten:
        return Filter::eq(kTyp, QStringLiteral("Benutzer-Konfiguration-Firma"));
    case ConfigPage::WordTemplate:
        return SystemKey(templateFeld(TemplateKind::User), kWordTemplateTyp);
    case ConfigPage::WordAutoTemplate:
        return SystemKey(templateFeld(TemplateKind::Auto), kWordTemplateTyp);
    case ConfigPage::Logo:
        return SystemKey(kLogoFeld);
    case ConfigPage::Bilder:
        return Filter::eq(kTyp, QStringLiteral("Benutzer-Konfiguration-Bilder"));
    case ConfigPage::Rechnungen:
        return Filter::eq(kTyp, QStringLiteral("Benutzer-Konfiguration-Rechnung"));
    case ConfigPage::DatPath:
        return Filter::eq(kTyp, kDatTyp);
    }
    // This is reached only for a value outside the enum and gives a default-constructed filter.
    return {};
}

void ShowConfigPage(Table& rows, ConfigPage page)
{
    SetFilterAndCount(rows, ConfigPageFilter(page));
}

bool NewWordTemplate(Session& session, Table& rows, TemplateKind kind)
{
    // No check of the list first: the first template of an empty list must be possible.
    const QString chosen =
        chooseWordTemplate(session, QStringLiteral("Bitte wählen Sie eine Benutzer-Dokumentenvorlage für Word"));
    if (chosen.isEmpty())
        return false;
    const std::optional<QString> name = wordTemplateName(session, chosen);
    if (!name)
        return false;
    ui::Dialogs& dialogs = session.dialogs();
    // The input box results are used as they come; per the header, Cancel keeps the default text,
    // so the label can be "Dateivorlage ...".
    const QString label =
        dialogs.inputBox(QStringLiteral("Bitte vergeben Sie einen Namen für die neue Datei-Vorlage :"),
                         QStringLiteral("Name der Dateivorlage:! "), QStringLiteral("Dateivorlage ..."));
    const QString description =
        dialogs.inputBox(QStringLiteral("Bitte geben eine Beschreibung für die neue Datei-Vorlage :"),
                         QStringLiteral("Beschreibung der Dateivorlage:! "), QStringLiteral("Beschreibung ..."));

    // The documents take the first row of a name: a second row of the same
    // name would never be used, so the new file replaces the old one.
    const QString feld = templateFeld(kind);
    // The key joins Feld, Typ and Label. A second template of the same kind named "Rechnung"
    // therefore overwrites the first row's file and description instead of adding a row.
    UpsertSystemRow(rows, SystemKey(feld, kWordTemplateTyp) && Filter::eq(QStringLiteral("Label"), label),
                    {{kTyp, kWordTemplateTyp},
                     {kFeld, feld},
                     {QStringLiteral("WertText"), *name},
                     {QStringLiteral("Label"), label},
                     {QStringLiteral("Beschreibung"), description}});
    SetFilterAndCount(rows, ConfigPageFilter(templatePage(kind)));
    // The cursor is placed by Label, because the label together with the page filter singles out
    // the row just written.
    rows.locate(QStringLiteral("Label"), label, true);
    return true;
}

bool ModifyWordTemplate(Session& session, Table& rows, TemplateKind kind)
{
    return changeTemplateFile(session, rows, kind, QStringLiteral("Bitte wählen Sie ein Dokument"));
}

bool ChangeAutoTemplateFile(Session& session, Table& rows)
{
    return changeTemplateFile(session, rows, TemplateKind::Auto,
                              QStringLiteral("Bitte wählen Sie eine automatische Dokumentenvorlage für Word"));
}

bool DeleteWordTemplate(Session& session, Table& rows, TemplateKind kind)
{
    if (!onTemplateRow(rows, kind))
        return false;
    const ui::Answer answer = session.dialogs().message(
        QStringLiteral("Achtung!!! Wollen Sie das Template ") + rows.value(QStringLiteral("Label")).toString()
            + QStringLiteral("  wirklich löschen ??"),
        QStringLiteral("Template löschen "), ui::Buttons::YesNo);
    // Any answer other than Yes leaves the row in place.
    if (answer != ui::Answer::Yes)
        return false;
    rows.remove();
    return true;
}

std::optional<QString> SetLogoFile(Session& session, Table& rows)
{
    // Nothing is asked when no UserDocLogo row exists, so the write below runs only after such a
    // row was found.
    if (SetFilterAndCount(rows, SystemKey(kLogoFeld)) == 0)
        return std::nullopt;
    const QString folder = session.layout().templateFolder();
    const QString chosen = session.dialogs().openFile(
        QStringLiteral("Bitte wählen Sie eine JPG-Datei für Ihr Firmenlogo in den Word-Dokumenten"), folder,
        QStringLiteral("Logo-Datei (*.jpg *.JPG *.jpeg *.JPEG)"));
    if (chosen.isEmpty())
        return std::nullopt;
    const std::optional<QString> name = nameInTemplateFolder(session, chosen);
    if (!name)
        return std::nullopt;

    // The file is read whole before anything is written. A file that cannot be opened throws the
    // same JpegError type as a file that is not a JPEG.
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly))
        throw jpeg::JpegError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(chosen));
    const QSize size = jpeg::readSize(file.readAll());
    file.close();
    const QString scaled = QDir(folder).filePath(QStringLiteral("Scaled_") + *name);
    // Integer division: a 1200×900 logo becomes 400×300, and a width of 1000 becomes 333. The copy
    // is written into the template folder under "Scaled_" plus the chosen name, replacing an
    // earlier copy of that name if the resize writes over it.
    jpeg::ResizeJpegFile(chosen, scaled, size.width() / 3, size.height() / 3);

    // WertMemo gets the chosen file's name, not the scaled copy's, while the function returns the
    // scaled copy's path.
    UpsertSystemRow(rows, SystemKey(kLogoFeld), {{QStringLiteral("WertMemo"), *name}});
    SetFilterAndCount(rows, SystemKey(kLogoFeld));
    return scaled;
}

bool ChooseDatProgram(Session& session, Table& rows)
{
    if (!rows.isOpen() || rows.eof() || rows.value(kFeld).toString() != kDatFeld)
        return false;
    // The dialog starts in the folder of the stored path, or with an empty start folder when none
    // is stored.
    const QString current = GetSystemText(rows, SystemKey(kDatFeld, kDatTyp), QStringLiteral("WertText"));
    const QString chosen = session.dialogs().openFile(
        QStringLiteral("Bitte wählen Sie die Exe-Datei für den Aufruf des DAT-Kalkulationsprogramms"),
        current.isEmpty() ? QString() : QFileInfo(current).path(),
        QStringLiteral("DAT-EXE-Datei (*autostrt.exe)"));
    // Unlike the templates, the full chosen path is stored, and the file filter only offers names
    // ending in autostrt.exe.
    if (!chosen.isEmpty())
        UpsertSystemRow(rows, SystemKey(kDatFeld, kDatTyp), {{QStringLiteral("WertText"), chosen}});
    // The rows are filtered again even after Cancel, so the page is read again either way.
    SetFilterAndCount(rows, ConfigPageFilter(ConfigPage::DatPath));
    return !chosen.isEmpty();
}

void ChangeConfigEntry(Session& session, Table& rows, QObject* callerButton)
{
    // Without an input box instance the call does nothing and shows no message.
    if (!rows.isOpen() || rows.eof() || !session.UserInputBoxInstance)
        return;
    // A mail password row never opens the input box; the user is only pointed to the account grid.
    if (IsMailPasswordField(rows.value(kFeld).toString())) {
        session.dialogs().message(QStringLiteral("Ein E-Mail-Passwort geben Sie in seiner Zeile auf der Seite "
                                                 "\"Email-Account\" ein; es wird im Schlüsselbund des Desktops "
                                                 "gespeichert, nicht in der Datenbank."),
                                  QStringLiteral("Ändern Word-Datei-Vorlage"));
        return;
    }
    InputBoxRequest request;
    request.rows = {{QStringLiteral("WertText"), QStringLiteral("Wert")},
                    {QStringLiteral("Label"), QStringLiteral("Beschreibung")}};
    request.caption = QStringLiteral("Ändern Word-Datei-Vorlage");
    request.okCaption = QStringLiteral("Speichern");
    request.noCaption = QStringLiteral("verwerfen");
    // The request names `rows` as its target, so saving changes the row the cursor stands on.
    request.target = &rows;
    request.targetCommandText = QStringLiteral("system");
    request.saveMode = 1;
    // The host page is "EmailAccount" whichever page's rows were passed.
    request.hostPage = QStringLiteral("EmailAccount");
    session.UserInputBoxInstance->ShowInputBox(request, callerButton);
}

}  // namespace zav::app
