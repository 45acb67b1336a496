#pragma once

// The tables of the program's bases, one constant each: the one place to look
// a table up. SQL texts keep their table names written out, so that they read
// as SQL; code that names a table otherwise (a session's component, a table
// opened on its own, a table chosen from several) takes it from here.
// tests/platform/db/tablenames_test.cpp checks the list against the schema.

#include <QString>

namespace zav::db {

// One table: its name in SQL and the name of the session's table component
// that opens it (core::Session::table), where that differs; `key` is the
// column by which the other tables and the user name a row, where the code
// needs it by name.
class TableName {
public:
    // No table: where a table is to be named by someone else.
    constexpr TableName() : TableName("") {}
    constexpr explicit TableName(const char* sql, const char* component = nullptr, const char* key = nullptr)
        : m_sql(sql), m_component(component ? component : sql), m_key(key ? key : "")
    {
    }

    QString sql() const { return QString::fromLatin1(m_sql); }
    QString component() const { return QString::fromLatin1(m_component); }
    QString key() const { return QString::fromLatin1(m_key); }
    // The name without its schema ("temp.x" gives "x"), as CREATE TABLE and sqlite_master take it.
    QString unqualified() const { return sql().section(u'.', -1); }
    constexpr const char* sqlName() const { return m_sql; }
    constexpr const char* componentName() const { return m_component; }

private:
    const char* m_sql;
    const char* m_component;
    const char* m_key;
};

// --- ga.mdb ---------------------------------------------------------------

// Case files (casefile): customers, their reports and offers, the parties.
inline constexpr TableName kCustomers{"Kunden"};
inline constexpr TableName kReports{"gafelder1", nullptr, "GutachtenNr"};
// Made from the report table's columns when a database is created.
inline constexpr TableName kOffers{"Angebote", "TB_Angebote"};
inline constexpr TableName kInsurers{"Versicherungen"};
inline constexpr TableName kLawyers{"Anwalt"};
inline constexpr TableName kBrokers{"Vermittler"};  // also the residual-value bidders
inline constexpr TableName kSettlementHistory{"Regulierungsverlauf"};
inline constexpr TableName kHistoryDocuments{"Dokumente"};
// Not in the session's table set: its page opens it on its own.
inline constexpr TableName kWorkshops{"Tbl_Werkstatt"};

// Configuration (core, and the administration above it): settings, templates,
// counters and users.
inline constexpr TableName kSystem{"System", "uni"};

// Documents: the merge table documents are filled from (refilled by
// core/mergetable, made from the report table's columns; its copy in
// gaP.mdb), the text profiles and their blocks.
inline constexpr TableName kMergeTable{"gaFelderDruck"};
inline constexpr TableName kTextProfiles{"GA_Text_Profile"};
inline constexpr TableName kTextBlocks{"Texte_GA"};
// The spare copy of the text blocks, made when a database is created; kept, not used.
inline constexpr TableName kTextBlocksSpare{"Texte_GA_All"};

// Calculation import (calcimport): the field mapping and the scratch table of
// the export read last.
inline constexpr TableName kFieldMapping{"FieldMapping"};
inline constexpr TableName kCalcImportFields{"ImpDatFelder"};

// Billing: fees, invoice items and articles, bank statements and bookings.
inline constexpr TableName kFeeClasses{"GA_Gebuehr"};  // not in the session's table set
inline constexpr TableName kInvoiceItems{"Rechnungsdetails"};
inline constexpr TableName kArticles{"Artikel", "Tbl_Artikel"};
inline constexpr TableName kStatementScratch{"Bankauszug_tmp"};
inline constexpr TableName kStatementLines{"Bankauszug_Text"};
inline constexpr TableName kStatementFields{"ImpLexwareFelder"};
inline constexpr TableName kStatementFieldMapping{"FieldmappingLexware"};
inline constexpr TableName kBookings{"Buchungen_Lexware"};
// The numbers found in each booking's assignment, kept by triggers (numberindex.h).
inline constexpr TableName kBookingNumbers{"Buchungen_GANummern"};
inline constexpr TableName kBookingPatterns{"Musterbuchungen_Lexware"};
inline constexpr TableName kBookingPatternWords{"Musterbuchung_Kriterium"};
inline constexpr TableName kAccounts{"SKR03"};

// Mail: the form of the mail being prepared, and the log of sent mail.
inline constexpr TableName kMailForm{"EmailSentTemp"};
inline constexpr TableName kMailLog{"EmailSent"};

// --- photo tables (photos): in ga.mdb and in every picture database ------

// Residual-value photos and archive pages; in ga.mdb the working set loaded since start-up.
inline constexpr TableName kPhotos{"tblBilderBLOB2k", "TblBilderRW"};
inline constexpr TableName kRepairPhotos{"tblBilderReparatur"};
inline constexpr TableName kCollectedPhotos{"tblBilderUC"};
// The accident photos of a picture database, in the twin of kPhotos.
inline constexpr TableName kAccidentPhotos{"tblBilderBLOB2ktmp"};
// The working set of a report's accident and repair photos: each connection's
// own twin of kPhotos (CreateConnectionTables).
inline constexpr TableName kWorkingPhotos{"temp.tblBilderBLOB2ktmp", "TblBilderTmp"};
// ga.mdb only: the photos a user deletes, recorded before their first copy
// goes; a camera original of kCollectedPhotos goes only through a record.
inline constexpr TableName kPhotoDeletes{"tblBilderLoeschung"};

// Every table above, by group.
inline constexpr const TableName* kAllTables[] = {
    &kCustomers, &kReports, &kOffers, &kInsurers, &kLawyers, &kBrokers, &kSettlementHistory, &kHistoryDocuments,
    &kWorkshops,
    &kSystem,
    &kMergeTable, &kTextProfiles, &kTextBlocks, &kTextBlocksSpare,
    &kFieldMapping, &kCalcImportFields,
    &kFeeClasses, &kInvoiceItems, &kArticles, &kStatementScratch, &kStatementLines, &kStatementFields,
    &kStatementFieldMapping, &kBookings, &kBookingNumbers, &kBookingPatterns, &kBookingPatternWords, &kAccounts,
    &kMailForm, &kMailLog,
    &kPhotos, &kRepairPhotos, &kCollectedPhotos, &kAccidentPhotos, &kWorkingPhotos, &kPhotoDeletes,
};

}  // namespace zav::db
