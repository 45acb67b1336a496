#pragma once

// The text profiles (`GA_Text_Profile`) and their text blocks (`Texte_GA`) as
// the page "Text-Bausteine" edits them. At most one profile is the standard
// profile; once one has been activated there is always exactly one. Blocks are
// created, deleted and named only in the standard profile.

#include "core/inputbox.h"

#include <QString>

#include <memory>
#include <optional>

namespace zav::core {
class Session;
}
namespace zav::db {
class Database;
class Table;
}  // namespace zav::db

namespace zav::documents {

// The kind of the rows a profile owns as its blocks; `Texte_GA` holds other
// user texts (notes, photo captions, condition categories) under other kinds.
inline const QString kTextBlockKind = QStringLiteral("Textbaustein");

// The name of the next block: "Textbaustein" + one more than the highest
// block number any row of `Texte_GA` carries, and at least the row count + 1,
// so that a new block never takes the marker table of an existing one, even
// after deletions.
QString NextTextBlockName(db::Database& db);

// The page's work. The profile grid shows the session's `GA_Text_Profile`;
// the block grid a `Texte_GA` component of its own, since the case file's
// condition texts filter the shared one by their categories.
//
// Order of use: construct after the session has connected; Show() when the
// page is shown; then the handlers. Each returns true when it changed a row.
// Every refusal is a message with OK and changes nothing; every change of
// several rows is one transaction.
class TextProfiles {
public:
    explicit TextProfiles(core::Session& session);
    ~TextProfiles();
    TextProfiles(const TextProfiles&) = delete;
    TextProfiles& operator=(const TextProfiles&) = delete;

    db::Table& profiles() const;
    db::Table& blocks() const;

    // The profile grid stands on the standard profile and the block grid lists
    // all its rows, whatever their kind (none while there is no standard profile).
    void Show();
    // The block grid lists the rows of the profile grid's current profile.
    void ListProfileBlocks();

    // Makes the current profile the standard one; refused for the standard
    // profile itself and for a profile without a name.
    bool ActivateProfile();
    // Asks a name (letters and digits) and a remark and appends a non-standard profile.
    bool NewProfile();
    // After a question, deletes the current non-standard profile with its
    // "Textbaustein" rows; its rows of other kinds stay.
    bool DeleteProfile();

    // Appends an inactive block to the standard profile, named by
    // NextTextBlockName, with the heading the user types (may be empty), and
    // stands on it.
    bool NewTextBlock();
    // After a question, deletes the current block of the standard profile.
    bool DeleteTextBlock();
    // Switches `Aktiv` of the current block.
    bool ToggleTextBlock();

    // The current block's `name`, for the label above the memo; empty for none.
    QString CurrentBlockName() const;
    // The input box that edits the current block's `Beschreibung` on the page
    // `TBS_TextBlock`; nullopt when no block is current.
    std::optional<core::InputBoxRequest> HeadingBox() const;

private:
    // The standard profile's `ID`, 0 when there is none.
    int standardId() const;
    // True when the profile grid's current row is the standard profile.
    bool currentIsStandard() const;
    void listBlocksOf(int profileId);

    core::Session& m_session;
    std::unique_ptr<db::Table> m_blocks;
};

}  // namespace zav::documents
