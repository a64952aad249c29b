// A cursor over a String that hands out characters, blank-delimited words,
// delimited fields, lines, runs of characters and wrapped lines, with one
// step of push-back. It never changes the text it walks.
//
// A blank is one of space, tab, newline, vertical tab, form feed and carriage
// return. Targets are filled by the doubling rule (a target too small for n
// characters gets a new buffer of 2n bytes); that allocation error is the only
// exception that can leave a scanner. Results report running out of text.
#pragma once

#include <string>

#include "String.h"

namespace Tervalion {

class StringScanner {
public:
    // Set-up. A scanner on a caller's String neither copies nor owns it: the
    // String must outlive the scanner and stay unchanged while it is walked
    // (after a change, SetText or Rewind puts the scanner back on it).
    // Without a text the scanner walks an empty text.
    StringScanner();
    explicit StringScanner(const String& text);
    // A temporary String would be gone before the scanner walks it.
    StringScanner(String&&) = delete;
    // Walks its own copy of the NUL-terminated text.
    explicit StringScanner(const char* text);
    ~StringScanner();
    StringScanner(const StringScanner&) = delete;
    StringScanner& operator=(const StringScanner&) = delete;

    // The text becomes that String, the cursor at its start.
    void SetText(const String& text);
    void SetText(String&&) = delete;
    // The cursor back to the start of the text's current buffer.
    void Rewind();

    // Cursor moves (negative counts count as 0).
    // Back n; false when that would pass the start (the cursor then on the start).
    bool MoveBack(int n);
    // Forward n; false when that reaches or passes the end (the cursor then on the end).
    bool MoveForward(int n);
    // To index pos when 0 <= pos < length; false (cursor unmoved) otherwise.
    bool SetPosition(int pos);
    // To the next ch unless already on it; false at the end.
    bool SkipTo(char ch);
    // Over blanks; false at the end.
    bool SkipBlanks();

    // Characters.
    // The character at the cursor, stepping past it; 0 without moving at the end.
    int NextChar();
    // Over blanks; ch the character there, stepped past; false (ch NUL) at the end.
    bool NextNonBlank(char& ch);

    // Words.
    // Over blanks, out the word, the cursor past it and over the one blank
    // that ended it; false with a cleared out at the end.
    bool NextWord(String& out);
    // The same, as a standard string (empty at the end).
    std::string NextWord();
    // Skips n words, the cursor on the blank after the last one; false when
    // fewer remain. A negative n skips all and gives false.
    bool SkipWords(int n);
    // The cursor back to the first character of the word before it.
    void UnreadWord();

    // Fields ending at delim or the end.
    // out the field, the cursor past it and over delim; false with a cleared
    // out at the end.
    bool NextField(String& out, char delim);
    // Skips n fields, the cursor just after the n-th delim; false when fewer
    // delims remain. A negative n skips all and gives false.
    bool SkipFields(char delim, int n);
    // The cursor back to the first character of the field before it.
    void UnreadField(char delim);

    // Pieces; each false with a cleared out at the end.
    // The next min(n, remaining) characters.
    bool NextChars(String& out, int n);
    // Up to the next newline (not stored; a carriage return stays), stepping over it.
    bool NextLine(String& out);
    // As SkipFields with the newline as delimiter.
    bool SkipLines(int n);
    // The text from the start up to the cursor; the cursor stays.
    void GetConsumed(String& out);
    // Everything from the cursor to the end; the cursor goes to the end.
    bool TakeRest(String& out);
    std::string TakeRest();
    // The next piece of the text wrapped to width columns (below 1 counts as 1).
    bool NextWrappedLine(String& out, int width);

    // Tests and seeks.
    // Whether the text at the cursor begins with value (false for an empty value).
    bool IsAt(const String& value) const;
    bool IsAt(const char* value) const;
    // The cursor to the first occurrence in the whole text (searched from its
    // start); false, cursor unmoved, when absent or value is empty or NUL.
    bool SeekTo(const String& value);
    bool SeekTo(const char* value);
    bool SeekTo(char ch);

private:
    const char* Start() const;
    const char* End() const;
    int Index() const;
    // The first blank or the end from the cursor on.
    const char* WordEnd() const;
    // Steps over the character that ended a word or field, unless at the end.
    void StepOverEnding();
    // At the end: clears out and gives false. Otherwise fills out with the
    // text from the cursor up to end, moves the cursor there and gives true.
    bool TakeUpTo(String& out, const char* end);
    // Fills out with the n characters at piece by the doubling rule.
    static void Fill(String& out, const char* piece, int n);

    String* owned;        // the copy made from a NUL-terminated text, or null
    const String* text;   // the text walked
    const char* cursor;   // the position inside the text's buffer
};

}  // namespace Tervalion
