#pragma once

// The Word template configuration: the user templates by label (the choice
// list on the customer list), the path label beside it, and the picture of
// the footer cells on the configuration page "Fusszeilen". The rows are read
// with filters of their own query; the shared `System` component keeps its
// order.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zav::core {
class Session;
}

namespace zav::documents {

// `Label` -> `WertText` of the `System` rows Feld 'Word-Vorlage', Typ
// 'Word-Template': a later row wins, a row without a label gives no entry.
// Keys ordered as text. Leaves `uni` unfiltered.
QMap<QString, QString> GetWordTemplateMap(core::Session& session);

// The caption of `LB_PathWordTemplate` for a chosen label: "Word-Vorlage: "
// and the `WertText` of the first row Feld 'Word-Vorlage' with that label
// (nothing after it without a row).
QString TemplatePathCaption(core::Session& session, const QString& label);

// The caption `LB_PathWordTemplate` has until a template is chosen.
inline const QString kTemplatePathStart = QStringLiteral("Templatepath");

// The label click: "Aktuell eingestellte Wordvorlage : " + the path caption,
// captioned with the chosen label.
void ShowChosenTemplate(core::Session& session, const QString& pathCaption, const QString& label);

// The drawing of the footer cells (template/Fusszeile.jpg); nullopt after the
// message "Fusszeile.jpg nicht gefunden" when it is missing.
std::optional<QString> FooterPicture(core::Session& session);

}  // namespace zav::documents
