/*
 * Sets text and pictures onto a single PDF page held in a PdfWriterState. NewPdfPage adds the page
 * and fixes the text box. Each WritePdfTextBlock checks the block's size and leading, converts its
 * text to Windows-1252, sets it into the box and then moves the box's top below the last baseline,
 * so blocks stack downwards. Font, leading and alignment change only when a block names them, so
 * they carry over to later blocks. PrintFolderFile turns a name built from report values into a
 * print-folder path, and PdfTestPage uses these pieces for a test document.
 */
#include "pdfwriter.h"

#include "core/session.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"
#include "platform/base/plainname.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace zav::documents {

namespace {

using pdf::PdfError;
using pdf::TextAlign;

// The upper bound for Schriftgrad, used both by the check in WritePdfTextBlock and by its message.
constexpr int kMaxFontSize = 300;

// Compared exactly, with case, as the text blocks store them.
std::optional<TextAlign> alignmentOf(const QString& word)
{
    if (word == u"linksbündig")
        return TextAlign::Left;
    if (word == u"rechtsbündig")
        return TextAlign::Right;
    if (word == u"zentriert")
        return TextAlign::Center;
    if (word == u"block")
        return TextAlign::Justify;
    // Any other word, including an empty one or a different spelling, keeps the alignment the
    // state already has.
    return std::nullopt;
}

QString ofBlock(const QString& blockName)
{
    // The phrase naming the block for messages, or nothing when the block has no name.
    return blockName.isEmpty() ? QString() : QStringLiteral(" von „%1“").arg(blockName);
}

// Example: a tab is shown as "U+0009"; hex digits are uppercased and padded to at least four.
QString codePoint(char32_t c) { return QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0')); }

// About 900 characters of German prose for the test document.
const QString& sampleText()
{
    static const QString text = QStringLiteral(
        "Am Vormittag des Schadentages befuhr der Anspruchsteller mit seinem Pkw die Hauptstraße in "
        "Richtung Ortsmitte. An der Einmündung zur Gartenstraße musste er verkehrsbedingt anhalten, als "
        "das nachfolgende Fahrzeug des Unfallgegners auf das Heck seines Wagens auffuhr. Bei der "
        "Besichtigung am Folgetag wurden die Stoßfängerverkleidung hinten, das Heckabschlussblech und die "
        "Heckklappe als beschädigt festgestellt; die Schäden sind auf den Lichtbildern dokumentiert. Die "
        "Reparatur ist technisch möglich und wirtschaftlich sinnvoll. Die Reparaturkosten betragen nach "
        "der beigefügten Kalkulation 3.450,00 € netto zuzüglich Mehrwertsteuer. Eine Wertminderung von "
        "400,00 € ist wegen des Alters und der Laufleistung des Fahrzeugs angemessen. Für die Dauer der "
        "Reparatur von voraussichtlich vier Arbeitstagen ist ein Nutzungsausfall der Gruppe D anzusetzen. "
        "Vorschäden waren nicht erkennbar; Altschäden im Bereich der Fahrertür sind ordnungsgemäß "
        "instand gesetzt worden und beeinflussen die Bewertung nicht. ");
    return text;
}

}  // namespace

QByteArray PdfText(const QString& text, const QString& blockName)
{
    // CR LF is replaced first so the pair becomes one line feed; replacing lone CRs first would
    // turn it into two.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    QByteArray bytes;
    char32_t bad = 0;
    if (core::ToWindows1252Checked(lines, bytes, bad))
        return bytes;
    // A failing code point below 0xA0 is treated as a control character and shown only by number;
    // any other is quoted and numbered.
    const bool control = bad < 0xA0;
    const QString shown = control ? QStringLiteral("das Steuerzeichen %1").arg(codePoint(bad))
                                  : QStringLiteral("das Zeichen „%1“ (%2)")
                                        .arg(QString::fromUcs4(&bad, 1), codePoint(bad));
    throw PdfError(QStringLiteral("Der Text%1 enthält %2, das im PDF nicht geschrieben werden kann: "
                                  "Die PDF-Schrift kennt nur die Zeichen von Windows-1252.")
                       .arg(ofBlock(blockName), shown)
                       .toStdString());
}

void NewPdfPage(PdfWriterState& state, int leftMargin)
{
    // Page dimensions are read back from the document rather than assumed.
    state.document->addA4Page();
    state.pageHeight = state.document->pageHeight();
    state.pageWidth = state.document->pageWidth();
    state.alignment = TextAlign::Left;
    // Only left comes from the caller; top, right and bottom are fixed by kPageMargin, so a page
    // height H puts top at H − 25.
    state.left = static_cast<float>(leftMargin);
    state.top = state.pageHeight - kPageMargin;
    state.right = state.pageWidth - kPageMargin;
    state.bottom = kPageMargin;
}

bool WritePdfTextBlock(PdfWriterState& state, const TextBausteinAttribute& block)
{
    // Both checks and the text conversion run before the state is touched, so a rejected block
    // leaves font, leading, alignment and position unchanged.
    if (block.Schriftgrad < 1 || block.Schriftgrad > kMaxFontSize)
        throw PdfError(QStringLiteral("Die Schriftgröße %1%2 ist ungültig: erlaubt sind 1 bis %3 Punkt.")
                           .arg(block.Schriftgrad)
                           .arg(ofBlock(block.name))
                           .arg(kMaxFontSize)
                           .toStdString());
    // A negative leading would set the lines upwards, over the page's top.
    if (block.Zeilenabstand < 0)
        throw PdfError(QStringLiteral("Der Zeilenabstand %1%2 ist ungültig: er darf nicht negativ sein.")
                           .arg(block.Zeilenabstand)
                           .arg(ofBlock(block.name))
                           .toStdString());
    const QByteArray text = PdfText(block.text, block.name);

    if (const auto align = alignmentOf(block.Justierung))
        state.alignment = *align;
    if (!block.Schriftart.isEmpty())
        state.document->setFont(block.Schriftart.toUtf8());
    // Zero keeps the previous leading instead of setting it to 0.
    if (block.Zeilenabstand != 0)
        state.document->setTextLeading(static_cast<float>(block.Zeilenabstand));

    const float size = static_cast<float>(block.Schriftgrad);
    const pdf::TextResult set =
        state.document->setText({state.left, state.top, state.right, state.bottom}, text, size, state.alignment);
    // Without a last baseline nothing was set and top stays, so an empty block leaves no gap.
    // Example: size 12 with a last baseline at 700 moves top to 700 − 32 = 668.
    if (set.lastBaseline)
        state.top = *set.lastBaseline - (size + kBlockGap);
    // Returns false when text was cut off at the bottom margin; top has moved all the same.
    return set.complete;
}

void PlacePdfImage(PdfWriterState& state, const QString& path, float x, float y)
{
    // The picture does not move the text box's top, so text can overlap it.
    state.document->drawImage(path, x, y);
}

void WritePdfPositionText(PdfWriterState& state, const QString& text)
{
    // The position appended is the document's text position when the call starts, before this text
    // is set.
    const QString positioned = text + QString::number(static_cast<int>(state.document->currentTextX())) + u'/'
                               + QString::number(static_cast<int>(state.document->currentTextY()));
    const QByteArray bytes = PdfText(positioned);
    // Font, leading and alignment are forced here and carry over to anything written afterwards.
    state.alignment = TextAlign::Left;
    state.document->setFont(QByteArrayLiteral("Helvetica"));
    state.document->setTextLeading(1);
    const pdf::TextResult set =
        state.document->setText({state.left, state.top, state.right, state.bottom}, bytes, 10, state.alignment);
    if (set.lastBaseline)
        state.top = *set.lastBaseline;
}

QString PrintFolderFile(core::Session& session, const QString& name)
{
    // The report number is typed by the user; it must not lead out of the print folder.
    if (!zav::IsPlainFolderName(name))
        throw std::runtime_error(
            QStringLiteral("Aus der Gutachtennummer ergibt sich kein gültiger Dateiname: „%1“.").arg(name).toStdString());
    // Only once the name has passed the check is it joined to the print folder path.
    return QDir(session.GlobalPaths.PrintDir).filePath(name);
}

QString PdfTestPage(core::Session& session)
{
    PdfWriterState state;
    if (!state.document) {
        std::fputs("error: cannot create PdfDoc object\n", stdout);
        return QStringLiteral("1");
    }
    // A left margin of 0, where the receipt uses its blocks' margin.
    NewPdfPage(state, 0);
    // The picture's lower-left corner sits 20 points from the left edge and 500 points below the
    // page's top.
    PlacePdfImage(state, QDir(session.layout().templateFolder()).filePath(QStringLiteral("logo.jpg")), 20,
                  state.pageHeight - 500);
    for (int i = 0; i < 2; ++i)
        WritePdfPositionText(state, sampleText() + QString::number(i));

    const db::Table& report = session.table(db::kReports);
    const QString name = report.value(QStringLiteral("GutachtenNr")).toString() + QStringLiteral("-Rng-")
                         + QString::number(report.value(QStringLiteral("Rechnungsnummer")).toInt())
                         + QStringLiteral(".pdf");
    state.fileName = PrintFolderFile(session, name);

    // The old file is not deleted up front: the save replaces it only once the
    // new one is completely written.
    while (QFile::exists(state.fileName)) {
        // Each round asks again, so a name chosen in the save dialog is also checked for an
        // existing file.
        const ui::Answer answer = session.dialogs().message(
            QDir::toNativeSeparators(state.fileName),
            QStringLiteral("Datei existiert bereits. Wollen Sie die Datei überschreiben ?"), ui::Buttons::YesNo);
        if (answer == ui::Answer::Yes)
            break;
        state.fileName = session.dialogs().saveFile(QStringLiteral("PDF-Datei speichern unter"),
                                                    session.GlobalPaths.PrintDir,
                                                    QStringLiteral("PDF-Dateien (*.pdf)"));
        // An empty name means the dialog was cancelled; nothing is saved and an empty text is
        // returned.
        if (state.fileName.isEmpty())
            return {};
    }
    state.document->save(state.fileName);
    return state.fileName;
}

bool ReportPdfNotMade(core::Session& session, const QString& result)
{
    // Any other text, including the empty one from a cancelled test page, counts as a document
    // made.
    if (result != QLatin1String("1"))
        return false;
    session.dialogs().error(kPdfNotMade);
    return true;
}

}  // namespace zav::documents
