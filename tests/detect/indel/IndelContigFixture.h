// Contigs for the indel search tests: a consensus from a text and reads built
// with the indel fixtures, owned by the contig and found by name, as the ACE
// reader would leave them; and the capture of a standard stream.
#pragma once

#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "Contig.h"
#include "ReadFixture.h"
#include "ReadIndelCall.h"

namespace IndelTesting {

inline std::string RandomBases(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "ACGT"[random() % 4];
    return text;
}

// A contig whose consensus (and active sequence) is padded, searching
// indels up to 15 bases.
inline std::unique_ptr<Tervalion::Contig> MakeContig(const std::string& padded)
{
    auto contig = std::make_unique<Tervalion::Contig>(nullptr);
    contig->SetConsensus(padded);
    contig->maxIndelLength = 15;
    return contig;
}

// Appends read to the contig under name; returns it.
inline Tervalion::Sequence& AddRead(Tervalion::Contig& contig, std::unique_ptr<Tervalion::Sequence> read,
                                    const std::string& name)
{
    read->name = name;
    read->nameIndex = static_cast<int>(contig.readNames.size());
    Tervalion::Sequence* added = read.get();
    contig.Append(read);
    contig.readsByName.emplace(name, added);
    contig.readNames.push_back(name);
    return *added;
}

// A read's scan result with the fields the locus analysis reads.
inline Tervalion::ReadIndelCall MakeCall(double llr, int indelPosn, int indelLen = 3, int msatPosn = -1,
                                         int dbmsatPosn = -1)
{
    Tervalion::ReadIndelCall call;
    call.llr = llr;
    call.indelPosn = indelPosn;
    call.indelLen = indelLen;
    call.msatPosn = msatPosn;
    call.dbmsatPosn = dbmsatPosn;
    return call;
}

// Collects what is written to a standard stream while it lives.
class Capture {
public:
    explicit Capture(std::ostream& stream) : stream(stream), old(stream.rdbuf(captured.rdbuf())) {}
    ~Capture() { stream.rdbuf(old); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::string Text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::ostream& stream;
    std::streambuf* old;
};

// Whether a stream is left-aligned, as the report set-up leaves the report stream.
inline bool LeftAligned(const std::ostream& stream)
{
    return (stream.flags() & std::ios::adjustfield) == std::ios::left;
}

}  // namespace IndelTesting
