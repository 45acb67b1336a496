// The merge fields and IF fields of a story filled from a row, on any
// document text: no crash, and the result still saves.
#include "platform/docx/mergefields.h"

#include <QDate>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

struct Sink : pugi::xml_writer {
    size_t bytes = 0;
    void write(const void*, size_t size) override { bytes += size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata_single))
        return 0;
    // The layer refuses deeper parts when it reads a package.
    struct Depth : pugi::xml_tree_walker {
        bool deep = false;
        bool for_each(pugi::xml_node&) override { return !(deep = depth() >= 256); }
    } depth;
    doc.traverse(depth);
    if (depth.deep)
        return 0;
    zav::docx::MergeRow row;
    row.set(QStringLiteral("Anrede"), QStringLiteral("Frau"));
    row.set(QStringLiteral("Name"), QStringLiteral("Müller & Söhne"));
    row.set(QStringLiteral("Betrag"), 1234.5);
    row.set(QStringLiteral("Datum"), QDate(2026, 3, 5));
    row.set(QStringLiteral("Leer"), QString());
    zav::docx::MergeResult result;
    zav::docx::fillMergeFields(doc.document_element(), row, result);
    zav::docx::fillMergeFields(doc.document_element(), row, result);  // a second fill finds what the first left
    Sink sink;
    doc.save(sink);
    if (result.fields < 0)
        std::abort();
    return 0;
}
