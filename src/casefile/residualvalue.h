#pragma once

// Residual-value bidders: `Vermittler` rows with `Kennung` "RWA", their flags
// `Preset` (taken into every new report) and `Inquiry` (receives the inquiry
// mail), and the take-over of a bidder into the three bidder slots
// `Restwert_Bieter1` to `Restwert_Bieter3` of the current report. The bidder
// list shares the `Vermittler` component, and so its filter, with the broker
// page: whoever shows bidders or brokers filters it first.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::casefile {

inline const QString kBidderKind = QStringLiteral("RWA");

// The text a bidder leaves in a slot: Firma "\n" Strasse_Nr "\n" Postleitzahl
// " " Ort ", " Telefonnummer " " (one trailing blank), from the current
// `Vermittler` row; the bidder's names are no part of it.
QString BidderText(core::Session& session);

// The bidder page was shown: `Vermittler` filtered to the bidders. Returns their number.
int ShowBidders(core::Session& session);

// A new empty bidder row, posted; the user fills it in the grid.
void AddBidder(core::Session& session);

// After the question, deletes the current bidder. False when nothing was deleted.
bool DeleteBidder(core::Session& session);

// A click into the bidder grid's column `field`: "Preset" and "Inquiry" flip
// that flag of the current bidder and post it; any other column does nothing.
// True when a flag changed.
bool ToggleBidderFlag(core::Session& session, const QString& field);

// Writes the current bidder's text into the first empty slot of the current
// report (a slot holding only blanks is not empty) and posts the report row.
// All three filled: an information box with the bidder's text as caption, and
// nothing is written. Returns the slot filled (1 to 3), 0 when none; nothing
// happens without a current report or bidder.
int TakeOverBidder(core::Session& session);

// The double click on a bidder: asks with the bidder's surname, then
// TakeOverBidder. Returns its slot, 0 when nothing was taken.
int TakeOverBidderAsked(core::Session& session);

// Takes every preset bidder (in table order) into report `reportNumber`,
// which becomes the current row of `gafelder1` first; each take-over posts
// the report row once, and a bidder that finds no empty slot raises the box
// of TakeOverBidder. Afterwards `Vermittler` stays filtered to the preset
// bidders. Returns the number of bidders taken. Throws DbError when the report
// is not among the rows `gafelder1` shows. Called after a calculation import
// created a report.
int AddPresetBidders(core::Session& session, const QString& reportNumber);

// The residual-value inquiry document of the current report ("Restwertanfrage"),
// made by the document generator from the report, its bidders and the photos
// saved in Druck/RW.
class ResidualInquiryDocument {
public:
    virtual ~ResidualInquiryDocument() = default;
    virtual void makeResidualInquiry(core::Session& session) = 0;
};

}  // namespace zav::casefile
