// Packs a folder of Office Open XML parts into a .docx at build time:
//   zav-docxpack <folder> <target.docx>
// The content types go first, as Word writes them; every other file follows
// in name order, compressed. Folders get no entries of their own.

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zav-docxpack <folder> <target.docx>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path target = argv[2];
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool aTypes = a == "[Content_Types].xml";
        const bool bTypes = b == "[Content_Types].xml";
        return aTypes != bTypes ? aTypes : a < b;
    });
    if (names.empty() || names.front() != "[Content_Types].xml") {
        std::fprintf(stderr, "zav-docxpack: %s has no [Content_Types].xml\n", folder.c_str());
        return 1;
    }

    const fs::path temporary = target.string() + ".part";
    int error = 0;
    zip_t* zip = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        std::fprintf(stderr, "zav-docxpack: cannot write %s\n", temporary.c_str());
        return 1;
    }
    for (const std::string& name : names) {
        const std::string file = (folder / name).string();
        zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
        const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            std::fprintf(stderr, "zav-docxpack: cannot add %s: %s\n", file.c_str(), zip_strerror(zip));
            zip_discard(zip);
            return 1;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(zip) != 0) {
        std::fprintf(stderr, "zav-docxpack: cannot write %s: %s\n", temporary.c_str(), zip_strerror(zip));
        zip_discard(zip);
        return 1;
    }
    fs::rename(temporary, target);
    return 0;
}
