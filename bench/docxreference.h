#pragma once

// The reference of the document benchmarks: the parts every document has,
// written by the .docx layer alone from values at hand.

#include "platform/docx/document.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace zav::bench {

// The logo into the header table's first cell and ten footer lines at 7 pt;
// returns the body's tables.
inline std::vector<docx::Table> FillHeaderAndFooter(docx::Document& doc, const QByteArray& logo)
{
    docx::Cell cell = doc.pageHeader().firstTable()->cell(1, 1);
    cell.clear();
    cell.addPicture(logo, "logo.jpg");
    docx::Table footer = doc.pageFooter().firstTable().value();
    for (int n = 1; n <= 10; ++n)
        footer.cell((n - 1) / 5 + 1, (n - 1) % 5 + 1).setText(QStringLiteral("Fußzeile %1").arg(n));
    footer.setFontSize(7);
    return doc.tables();
}

// The first table whose cell (1, 1) begins with `marker`.
inline docx::Table MarkerTableOf(const std::vector<docx::Table>& tables, const QString& marker)
{
    for (const docx::Table& t : tables)
        if (t.cell(1, 1).text().startsWith(marker))
            return t;
    throw std::runtime_error("marker");
}

}  // namespace zav::bench
