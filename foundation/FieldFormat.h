#pragma once

#include <memory>

namespace Tervalion {

// How the formatted String operations lay a value out in a field, read from a
// short spec text from left to right (later letters override earlier ones):
//   A<digits>  the column of a double's decimal point
//   F<char>    the fill character (any character; "F" at the very end: no fill)
//   JR, JC     right justification, centring ("J" and any other character: no change)
//   P<digits>  characters kept after a double's decimal point (0 keeps all)
//   R          round a double at the precision before cutting
//   S          a plus sign before a non-negative number
// Any other character is ignored; a null or empty spec leaves the defaults.
struct FieldFormat {
    explicit FieldFormat(const char* spec);

    bool GivesFill() const { return fill != '\0'; }          // the field format named a fill character
    char FillChar() const { return fill != '\0' ? fill : ' '; }

    int justify = 0;        // 0 left, -1 right, -2 centre, n > 0 column of a double's point
    int precision = 0;      // 0 keeps all
    char sign = '\0';       // '+' or NUL
    char fill = '\0';       // NUL: blanks and no explicit fill
    bool rounding = false;
};

// One value laid out by a FieldFormat: the width that it needs and the
// characters of its field. A text value is referred to, not copied.
class FormattedField {
public:
    FormattedField(const FieldFormat& format, const char* text, int count);
    FormattedField(const FieldFormat& format, char ch);
    FormattedField(const FieldFormat& format, int value);
    FormattedField(const FieldFormat& format, double value);
    FormattedField(const FormattedField&) = delete;
    FormattedField& operator=(const FormattedField&) = delete;

    // The field's width: the larger of width and the width the value needs.
    int Width(int width) const;
    // Writes the W characters of the field (W as Width gives it) to field; no NUL.
    void Write(char* field, int W) const;

private:
    enum class Kind { Text, Char, Int, Double };

    void TakeNumber(char* text);
    int Start(int W) const;

    const FieldFormat& format;
    Kind kind;
    std::unique_ptr<char[]> number;  // the number text, when the value is a number
    const char* text = nullptr;      // the characters placed (without a sign)
    int count = 0;                   // how many of them
    int pointIndex = 0;              // a double's integer digits before its point
    bool hasPoint = false;           // a double's text has a point
    char sign = '\0';                // '-', '+' or none
    char single = '\0';
};

}  // namespace Tervalion
