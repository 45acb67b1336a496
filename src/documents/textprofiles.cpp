#include "textprofiles.h"

#include "core/session.h"
#include "core/texthelpers.h"
#include "documents/pdfwriter.h"
#include "documents/textblocks.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QSqlQuery>

#include <algorithm>

namespace zav::documents {

using core::Session;
using db::Filter;
using db::Table;
using ui::Answer;
using ui::Buttons;

namespace {

const QString kId = QStringLiteral("ID");
const QString kName = QStringLiteral("Profil_Name");
const QString kStandard = QStringLiteral("Standard_Profile");
const QString kProfileOf = QStringLiteral("id_Profile");
const QString kActive = QStringLiteral("Aktiv");

const QString kActivateCaption = QStringLiteral("Profil aktivieren fehlgeschlagen");
const QString kDeleteProfileCaption = QStringLiteral("Profil löschen ");
const QString kDeleteBlockRefusal = QStringLiteral(
    "Sie können nur beim aktiven Profil einen Textbaustein löschen. Aktivieren Sie das entsprechende Profil zum "
    "Löschen eines Textbausteines");
const QString kDeleteBlockRefusalCaption = QStringLiteral("Textbaustein löschen fehlgeschlagen");

// What a new block is set with: values the PDF documents accept as they are.
// The leading is in points, single spacing for the size.
constexpr int kDefaultSize = 10;
constexpr int kDefaultLeading = 12;
const QString kDefaultFont = QStringLiteral("Helvetica");
const QString kDefaultAlignment = QStringLiteral("linksbündig");

}  // namespace

QString NextTextBlockName(db::Database& db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM Texte_GA"));
    int rows = 0;
    int highest = 0;
    while (q.next()) {
        ++rows;
        highest = std::max(highest, TextBlockNumber(q.value(0).toString()));
    }
    return kTextBlockKind + QString::number(std::max(highest, rows) + 1);
}

TextProfiles::TextProfiles(Session& session)
    : m_session(session), m_blocks(std::make_unique<Table>(session.database(), db::kTextBlocks.sql()))
{
    m_session.addPageTable(m_blocks.get());
    m_blocks->open();
}

TextProfiles::~TextProfiles() = default;

Table& TextProfiles::profiles() const { return m_session.table(db::kTextProfiles); }

Table& TextProfiles::blocks() const { return *m_blocks; }

int TextProfiles::standardId() const
{
    return std::max(GetStandardProfileId(m_session), 0);
}

bool TextProfiles::currentIsStandard() const
{
    const Table& p = profiles();
    return p.hasCurrentRow() && p.value(kStandard).toBool();
}

void TextProfiles::listBlocksOf(int profileId)
{
    if (!m_blocks->isOpen())
        m_blocks->open();
    m_blocks->setFilter(Filter::eq(kProfileOf, profileId));
    m_blocks->setFiltered(true);
}

void TextProfiles::Show()
{
    Table& p = profiles();
    const int id = standardId();
    if (id > 0)
        p.locate(kId, id);
    listBlocksOf(id);
}

void TextProfiles::ListProfileBlocks()
{
    const Table& p = profiles();
    if (p.hasCurrentRow())
        listBlocksOf(p.value(kId).toInt());
}

bool TextProfiles::ActivateProfile()
{
    Table& p = profiles();
    if (!p.hasCurrentRow())
        return false;
    ui::Dialogs& dialogs = m_session.dialogs();
    if (p.value(kStandard).toBool()) {
        dialogs.message(QStringLiteral("Profil ist bereits aktiviert ..., wählen Sie ein anderes Profil"),
                        kActivateCaption);
        return false;
    }
    if (p.value(kName).toString().isEmpty()) {
        dialogs.message(QStringLiteral("Profil-Name fehlt. Bitte tragen Sie einen Profilnamen ein !"),
                        kActivateCaption);
        return false;
    }
    const int chosen = p.value(kId).toInt();
    {
        // Every marked row loses its mark, so that even a base that came with
        // two standard profiles has exactly one afterwards.
        db::Transaction transaction(m_session.database(), {}, db::Transaction::Lock::Immediate);
        m_session.database().exec(
            QStringLiteral("UPDATE GA_Text_Profile SET Standard_Profile = 0 WHERE Standard_Profile <> 0"));
        m_session.database().exec(QStringLiteral("UPDATE GA_Text_Profile SET Standard_Profile = 1 WHERE ID = ?"),
                                  {chosen});
        transaction.commit();
    }
    p.reopen();
    p.locate(kId, chosen);
    listBlocksOf(chosen);
    return true;
}

bool TextProfiles::NewProfile()
{
    ui::Dialogs& dialogs = m_session.dialogs();
    const QString name = dialogs.inputBox(QStringLiteral("Profil Name "),
                                          QStringLiteral("Bitte geben Sie einen Namen für das neue Profil ein:"), {});
    const QString remark = dialogs.inputBox(
        QStringLiteral("Profil Bemerkung "), QStringLiteral("Bitte geben Sie eine Bermerkung für das neue Profil ein:"),
        {});
    if (remark.isEmpty()) {
        dialogs.message(QStringLiteral("Bitte geben Sie eine gültige Bermerkung für den neuen Textbaustein ein.. "),
                        QStringLiteral("Profile Bermerkung"));
        return false;
    }
    if (name.isEmpty() || !core::IsAlnumText(name)) {
        dialogs.message(QStringLiteral("Bitte geben Sie einen gültigen Namen für das neue Profil ein.. "),
                        QStringLiteral("Textbaustein Name"));
        return false;
    }
    profiles().appendRecord({{QStringLiteral("Bemerkung"), remark}, {kName, name}, {kStandard, false}});
    return true;
}

bool TextProfiles::DeleteProfile()
{
    Table& p = profiles();
    if (!p.hasCurrentRow())
        return false;
    ui::Dialogs& dialogs = m_session.dialogs();
    if (p.value(kStandard).toBool()) {
        dialogs.message(QStringLiteral("Sie können kein aktives Profil löschen !"), kDeleteProfileCaption);
        return false;
    }
    const QString question = QStringLiteral("Achtung!!! Wollen Sie das Profil '") + p.value(kName).toString()
                             + QStringLiteral("' und alle zugehörigen Textbausteine unwiederruflich wirklich löschen ?");
    if (dialogs.message(question, kDeleteProfileCaption, Buttons::YesNo) != Answer::Yes)
        return false;
    const int id = p.value(kId).toInt();
    {
        db::Transaction transaction(m_session.database(), {}, db::Transaction::Lock::Immediate);
        m_session.database().exec(QStringLiteral("DELETE FROM Texte_GA WHERE id_Profile = ? AND TTyp = ?"),
                                  {id, kTextBlockKind});
        m_session.database().exec(QStringLiteral("DELETE FROM GA_Text_Profile WHERE ID = ?"), {id});
        transaction.commit();
    }
    p.reopen();
    m_blocks->reopen();
    Show();
    return true;
}

bool TextProfiles::NewTextBlock()
{
    ui::Dialogs& dialogs = m_session.dialogs();
    if (!currentIsStandard()) {
        dialogs.message(QStringLiteral("Sie können nur dem aktiven Profil einen neuen Textbaustein hinzufügen. "
                                       "Aktivieren Sie das entsprechende Profil zum Hinzufügen eines neuen "
                                       "Textbausteines"),
                        QStringLiteral("Textbaustein hinzufügen fehlgeschlagen"));
        return false;
    }
    const QString heading = dialogs.inputBox(
        QStringLiteral("Textbaustein Beschreibung  "),
        QStringLiteral("Bitte geben Sie einen Bemerkung für den neuen Textbaustein ein:"), {});
    const int profileId = profiles().value(kId).toInt();
    listBlocksOf(profileId);
    {
        // Two workstations adding a block at once must not both take one number.
        db::Transaction transaction(m_session.database(), {}, db::Transaction::Lock::Immediate);
        m_blocks->appendRecord({{QStringLiteral("name"), NextTextBlockName(m_session.database())},
                                {QStringLiteral("Beschreibung"), heading},
                                {QStringLiteral("TTyp"), kTextBlockKind},
                                {kProfileOf, profileId},
                                {kActive, false},
                                {QStringLiteral("Schriftart"), kDefaultFont},
                                {QStringLiteral("Schriftgrad"), kDefaultSize},
                                {QStringLiteral("Zeilenabstand"), kDefaultLeading},
                                {QStringLiteral("Justierung"), kDefaultAlignment},
                                {QStringLiteral("Rand_Links"), static_cast<int>(kPageMargin)}});
        transaction.commit();
    }
    const qint64 added = m_blocks->currentKey();
    m_blocks->reopen();
    for (m_blocks->first(); !m_blocks->eof() && m_blocks->currentKey() != added;)
        m_blocks->next();
    return true;
}

bool TextProfiles::DeleteTextBlock()
{
    ui::Dialogs& dialogs = m_session.dialogs();
    if (!currentIsStandard()) {
        dialogs.message(kDeleteBlockRefusal, kDeleteBlockRefusalCaption);
        return false;
    }
    if (!m_blocks->hasCurrentRow())
        return false;
    // The block grid may still list another profile's rows when the profile
    // grid was moved by keyboard; such a block is refused like its profile.
    if (m_blocks->value(kProfileOf).toInt() != profiles().value(kId).toInt()) {
        dialogs.message(kDeleteBlockRefusal, kDeleteBlockRefusalCaption);
        return false;
    }
    const QString question = QStringLiteral("Wollen Sie den Textbaustein ") + CurrentBlockName()
                             + QStringLiteral(" wirklich löschene ?");
    if (dialogs.message(question, QStringLiteral("Textbaustein löschen"), Buttons::YesNo) != Answer::Yes)
        return false;
    m_blocks->remove();
    return true;
}

bool TextProfiles::ToggleTextBlock()
{
    if (!m_blocks->hasCurrentRow())
        return false;
    m_blocks->editRecord({{kActive, !m_blocks->value(kActive).toBool()}});
    return true;
}

QString TextProfiles::CurrentBlockName() const
{
    return m_blocks->hasCurrentRow() ? m_blocks->value(QStringLiteral("name")).toString() : QString();
}

std::optional<core::InputBoxRequest> TextProfiles::HeadingBox() const
{
    if (!m_blocks->hasCurrentRow())
        return std::nullopt;
    core::InputBoxRequest request;
    request.rows = {{QStringLiteral("Beschreibung"), QStringLiteral("Beschreibung")}};
    request.caption = QStringLiteral("Überschrift Textbaustein ändern");
    request.target = m_blocks.get();
    request.targetCommandText = db::kTextBlocks.sql();
    request.saveMode = 1;
    request.hostPage = QStringLiteral("TBS_TextBlock");
    return request;
}

}  // namespace zav::documents
