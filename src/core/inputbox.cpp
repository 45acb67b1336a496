#include "inputbox.h"

#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QRegularExpression>

#include <stdexcept>

namespace zav::core {

namespace {

// A password, or its hash, in the row: the box must not show it.
bool holdsSecret(const db::Table& target, const QString& field, const QString& value)
{
    static const QRegularExpression secretName(QStringLiteral("passw|^EmailPW\\d*$|PasswortHash"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (value.startsWith(QStringLiteral("$argon2")) || secretName.match(field).hasMatch())
        return true;
    // Configuration rows name their setting in `Feld`.
    if (target.hasField(QStringLiteral("Feld")) && !target.isEmpty())
        return secretName.match(target.value(QStringLiteral("Feld")).toString()).hasMatch();
    return false;
}

}  // namespace

QVector<InputBoxField> InputBoxFields(const InputBoxRequest& request)
{
    if (request.rows.size() > kInputBoxMaxRows)
        throw std::invalid_argument("the input box has at most ten rows");
    QVector<InputBoxField> fields;
    for (const InputBoxRow& row : request.rows) {
        if (row.label.isEmpty())
            continue;
        InputBoxField field{row.fieldName, row.label, QString()};
        if (request.target && !row.fieldName.isEmpty()) {
            db::Table& t = *request.target;
            if (t.isOpen() && t.hasField(row.fieldName))
                field.text = t.value(row.fieldName).toString();
            if (holdsSecret(t, row.fieldName, field.text))
                continue;
        }
        fields << field;
    }
    return fields;
}

qint64 InputBoxRowKey(const InputBoxRequest& request)
{
    if (request.saveMode != 1 || !request.target || !request.target->hasCurrentRow())
        return 0;
    return request.target->currentKey();
}

QString SaveInputBox(const InputBoxRequest& request, qint64 rowKey, const QVector<InputBoxField>& fields,
                     const QStringList& values)
{
    if (!request.target)
        return {};
    db::Table& t = *request.target;
    // Every value is converted before the row is touched: nothing half written.
    db::Table::Values typed;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].fieldName.isEmpty())
            continue;
        const db::FieldInfo& f = t.field(fields[i].fieldName);
        typed.append({f.name, db::typedValue(f, i < values.size() ? values[i] : QString())});
    }
    QString keyField;
    QVariant newKey;
    if (request.saveMode == 1) {
        // The panel is not modal: a grid click, a re-login or a filter may have
        // moved the target since. A pending edit is settled before the
        // transaction, so that a refusal's rollback cannot take it back.
        if (!t.isOpen() || rowKey == 0)
            return QString::fromUtf16(kInputBoxRowGone);
        t.checkBrowseMode();
        db::Transaction transaction = db::Transaction::writingFile(t.database(), t.schemaName());
        if (!t.moveToKey(rowKey))
            return QString::fromUtf16(kInputBoxRowGone);
        t.editRecord(typed);
        transaction.commit();
    } else {
        t.appendRecord(typed);
        for (const db::FieldInfo& f : t.fields()) {
            if (f.primaryKey) {
                keyField = f.name;
                newKey = t.value(keyField);
            }
        }
    }
    t.close();
    if (!request.targetCommandText.isEmpty()
        && request.targetCommandText.compare(t.tableName(), Qt::CaseInsensitive) != 0)
        t.setTableName(request.targetCommandText);
    t.open();
    t.last();
    // A new row the search filter hides would look lost: the filter goes, the
    // new row is shown and current.
    if (!newKey.isNull() && !t.locate(keyField, newKey) && t.isFiltered()) {
        t.setFiltered(false);
        if (!t.locate(keyField, newKey))
            t.last();
    }
    return {};
}

}  // namespace zav::core
