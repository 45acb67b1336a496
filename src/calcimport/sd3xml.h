#pragma once

// The DAT3 XML export: its rows in the scratch table `ImpDatFelder`
// (`FeldnameSD3`/`FeldwertSD3`) and the values of the mapping
// (`SDAT3_Zuordnung_Wert`), the transfer into a report on the one transfer
// engine, and the two XML tools of the developer test tab.
//
// The XML transfer differs from the line format's: the report number is the
// mapped `GutachtenNr` (a report number, "GA" and six digits, or nothing is
// imported); the replacement value is the mapped `Wiederbeschaffungswert`;
// numbers have "." as decimal point; of repeated elements the first maps;
// `DAT_SZF` is emptied and `Kalkulation` is left alone (the export carries
// its calculation as PDF pages, which the import panel files in the archive).

#include "calcimport/transfer.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}

namespace zav::calcimport {

inline constexpr char16_t kSd3OpenTitle[] = u"Bitte wählen für den Daten-Import eine DAT3-XML-Datei aus";
inline constexpr char16_t kSd3OpenFilter[] = u"DAT3 XML Datei  (*.XML *.xml)";

// The XML export's values as the transfer reads them: the `ImpDatFelder`
// rows of a file (or of the scratch table), with the XML's rules.
class Sd3XmlSource final : public ValueSource {
public:
    explicit Sd3XmlSource(QList<DatEntry> rows);
    // The rows the last DAT3 load left in `ImpDatFelder`, in table order.
    static Sd3XmlSource fromScratchTable(core::Session& session);
    bool read(ui::Dialogs& dialogs, TransferValues& out) override;
    // The transfer values without reading: the columns and rules of the XML.
    TransferValues values() const;

private:
    QList<DatEntry> m_rows;
};

// The rows of the XML file `fileName`; false with a message when it is no
// readable XML (or has a DOCTYPE, or nests too deep). Writes nothing.
bool ReadSd3XmlRows(core::Session& session, const QString& fileName, QList<DatEntry>& rows);

// Reads the XML file `fileName` (empty: the user chooses it, starting in the
// current report's folder) and, once it has parsed, rewrites `ImpDatFelder`
// and the mapping's values from it in one transaction. False when the choice
// was cancelled or the file is missing (no message), or when the file is no
// readable XML (a message; both tables stay as they were). `rows` receives
// the file's rows.
bool LoadSd3XmlIntoMapping(core::Session& session, const QString& fileName, QList<DatEntry>* rows = nullptr);

// A new report from the XML file (empty: chosen by the user): NoFile when
// nothing was loaded, Refused for a missing or invalid mapped number or a
// value no column can hold (after a message; nothing written), Exists when
// the mapped number has a report (the scratch table and mapping hold the
// file's values then), Created.
TransferOutcome ImportSd3XmlIntoNewCase(core::Session& session, const QString& fileName, const TransferHooks& hooks);

// The write of an XML import into the report `number` ("GA" and six digits)
// raises the counter to it (SetLastGANr) with the report: the export's number
// and its folder come without the counter, which would else propose the
// number again.
TransferTarget Sd3TransferTarget(const QString& number);

// Brings the report of the mapped number up to date from the values the
// last DAT3 load left in the scratch table: asks before overwriting
// (Declined), Updated; Refused as above; NoValues without rows.
TransferOutcome ImportSd3XmlIntoExistingCase(core::Session& session, const TransferHooks& hooks);

// The three date columns the import tidies ("2024-03-15" becomes
// "15.03.2024"), on the report `number` only.
void NormalizeImportedDates(core::Session& session, const QString& number);

// The XML read test: the names of the elements passed by a depth-first
// search for "order" (after one for "EnginePower", whose names are
// discarded), and name and text of each element found, in order.
struct XmlReadTest {
    QStringList names;
    QList<QPair<QString, QString>> found;
    QString error;  // the file is no readable XML
};
XmlReadTest RunXmlReadTest(const QByteArray& contents, const QString& fileName);

// Writes the rows of an XML file into `ImpDatFelder` without emptying it:
// over the existing rows in table order, new rows after the last one; a
// trailing row without text only gets its name. One transaction. Returns an
// error text (nothing written) or an empty text.
QString LoadXmlIntoImpDatFelder(core::Session& session, const QByteArray& contents, const QString& fileName);

}  // namespace zav::calcimport
