// Helpers of the PHD rewriting tests: the parts of a PHD file's text and the
// program's own tags in it.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace PhdTesting {

// The text of a file up to and including its END_DNA line.
inline std::string UpToEndDna(const std::string& text)
{
    const std::size_t end = text.find("END_DNA\n");
    return end == std::string::npos ? text : text.substr(0, end + 8);
}

// The bases of a PHD file's DNA lines.
inline std::string DnaBases(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string bases;
    bool inDna = false;
    while (std::getline(in, line)) {
        if (line.rfind("END_DNA", 0) == 0)
            break;
        if (inDna && !line.empty())
            bases += line[0];
        inDna = inDna || line.rfind("BEGIN_DNA", 0) == 0;
    }
    return bases;
}

// One own tag of a rewritten file.
struct Tag {
    std::string type;
    int first, last;
    std::string comment;
    bool operator==(const Tag& o) const
    {
        return type == o.type && first == o.first && last == o.last && comment == o.comment;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Tag& t)
{
    return out << t.type << ' ' << t.first << ' ' << t.last << " [" << t.comment << ']';
}

// The program's own tags of a file, in file order.
inline std::vector<Tag> OwnTags(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::vector<Tag> tags;
    Tag tag;
    bool own = false;
    bool inComment = false;
    while (std::getline(in, line)) {
        if (line == "BEGIN_TAG") {
            tag = Tag{};
            own = false;
        } else if (line.rfind("TYPE: ", 0) == 0) {
            tag.type = line.substr(6);
        } else if (line == "SOURCE: terValion") {
            own = true;
        } else if (line.rfind("UNPADDED_READ_POS: ", 0) == 0) {
            std::istringstream(line.substr(19)) >> tag.first >> tag.last;
        } else if (line == "BEGIN_COMMENT") {
            inComment = true;
        } else if (line == "END_COMMENT") {
            inComment = false;
        } else if (inComment) {
            tag.comment += line;
        } else if (line == "END_TAG" && own) {
            tags.push_back(tag);
        }
    }
    return tags;
}

}  // namespace PhdTesting
