/*
 * Builds FITS header cards as 80-character texts in memory, so they can be checked before any file
 * is written. Real, Integer and Text each validate and format a value, then Add has CFITSIO's
 * ffmkky assemble the card, pad it to 80 characters and append it in call order.
 * CheckWorldCoordinates puts NAXIS cards for the given axes ahead of the caller's cards in one
 * header string. It then lets WCSLIB parse and set it up and converts sample pixels to world
 * coordinates, raising FitsError at the first failure.
 */
#include "files/fits_cards.h"

#include <fitsio.h>
#include <wcslib/wcs.h>
#include <wcslib/wcserr.h>
#include <wcslib/wcshdr.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "files/fits_output.h"

namespace corvane::fits {

namespace {

// On an 80-character card, 8 characters go to the keyword, 2 to "= " and 2 to the quotes, leaving
// 80 - 12 = 68 for the string.
constexpr std::size_t kMaxCardString = 68;

std::string Quoted(const std::string& text) {
    // A quote inside a string is written twice; the string is padded to 8 characters
    // (FITS Standard 4.0 §4.2.1.1).
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    while (out.size() < 9) out += ' ';
    return out + "'";
}

}  // namespace

void CheckHeaderText(const std::string& what, const std::string& text) {
    for (unsigned char c : text) {
        if (c < 32 || c > 126)
            throw FitsError(what + " holds a character a FITS header cannot: only printable ASCII is allowed");
    }
}

std::string FitsReal(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    bool hasPointOrExponent = false;
    for (char& c : text) {
        if (c == 'e') c = 'E';
        if (c == '.' || c == 'E') hasPointOrExponent = true;
    }
    // to_chars can give "3" for 3.0, which gets ".0" so it reads as a real; an exponent form such
    // as "1e+20" becomes "1E+20" and is left without a point.
    if (!hasPointOrExponent) text += ".0";
    return text;
}

void HeaderCards::Real(const char* name, double value, const char* comment) {
    // NaN and infinities have no FITS form, so they are refused before a card is made.
    if (!std::isfinite(value)) throw FitsError(std::string("The keyword ") + name + " would not be a finite number");
    Add(name, FitsReal(value), comment);
}

void HeaderCards::Integer(const char* name, long long value, const char* comment) {
    Add(name, std::to_string(value), comment);
}

void HeaderCards::Text(const char* name, const std::string& value, const char* comment) {
    CheckHeaderText(std::string("The keyword ") + name, value);
    std::size_t length = value.size();
    // Each quote counts twice, as Quoted writes it, so "it's" uses 5 of the 68 characters.
    for (char c : value) length += c == '\'';
    if (length > kMaxCardString)
        throw FitsError(std::string("The keyword ") + name + " is longer than the " + std::to_string(kMaxCardString) +
                        " characters a card holds");
    Add(name, Quoted(value), comment);
}

void HeaderCards::Add(const char* name, std::string value, const char* comment) {
    char card[FLEN_CARD] = {};
    int status = 0;
    // ffmkky joins name, value and comment into one card; a non-zero status becomes a FitsError
    // with CFITSIO's text for that status.
    ffmkky(name, value.data(), comment, card, &status);
    if (status != 0) {
        char reason[FLEN_STATUS] = {};
        ffgerr(status, reason);
        throw FitsError(std::string("The keyword ") + name + " cannot be written: " + reason);
    }
    std::string text(card);
    // Padding to exactly 80 lets headers be joined and counted in 80-character records, as
    // CheckWorldCoordinates does.
    text.resize(80, ' ');
    cards_.push_back(std::move(text));
}

void CheckWorldCoordinates(const std::vector<long>& naxes, const HeaderCards& cards,
                           const std::vector<std::vector<double>>& pixels) {
    // WCSLIB needs NAXIS and NAXISn to parse the header, so they are made as cards of their own
    // and placed before the caller's cards.
    HeaderCards all;
    all.Integer("NAXIS", static_cast<long long>(naxes.size()), "");
    for (std::size_t i = 0; i < naxes.size(); ++i) all.Integer(("NAXIS" + std::to_string(i + 1)).c_str(), naxes[i], "");
    std::string header;
    for (const auto& card : all.Cards()) header += card;
    for (const auto& card : cards.Cards()) header += card;
    const int nkeyrec = static_cast<int>(header.size() / 80);

    int nreject = 0, nwcs = 0;
    wcsprm* parsed = nullptr;
    int status = wcspih(header.data(), nkeyrec, WCSHDR_none, 0, &nreject, &nwcs, &parsed);
    // The deleter frees what wcspih allocated on every path out, including the throws below. It
    // holds nwcs by reference so it frees the count wcspih set.
    auto release = [&nwcs](wcsprm* p) {
        if (p) wcsvfree(&nwcs, &p);
    };
    std::unique_ptr<wcsprm, decltype(release)> owned(parsed, release);
    if (status != 0) throw FitsError(std::string("WCSLIB cannot read the header: ") + wcs_errmsg[status]);
    if (nreject != 0) throw FitsError("WCSLIB refused " + std::to_string(nreject) + " of the header's WCS keywords");
    if (nwcs < 1) throw FitsError("The header holds no world coordinates");

    wcsprm* wcs = parsed;
    // With error recording enabled, wcsset leaves a detailed message in wcs->err, which is used in
    // place of the generic text for the status.
    wcserr_enable(1);
    status = wcsset(wcs);
    if (status != 0) {
        std::string reason = wcs->err && wcs->err->msg[0] ? wcs->err->msg : wcs_errmsg[status];
        throw FitsError("The world coordinates are not valid: " + reason);
    }
    // Only the first coordinate description that wcspih parsed is set up and tested.
    const int n = wcs->naxis;
    for (const auto& pixel : pixels) {
        std::vector<double> pix(pixel), img(n), world(n), phi(1), theta(1);
        // A pixel with fewer coordinates than axes is padded with 1; for example, {5} on two axes
        // is converted as (5, 1).
        pix.resize(n, 1.0);
        int stat = 0;
        status = wcsp2s(wcs, 1, n, pix.data(), img.data(), phi.data(), theta.data(), world.data(), &stat);
        // A failing call or a non-zero per-pixel stat both refuse the pixel. The message lists it
        // in FitsReal form, so (1, 1) reads as (1.0, 1.0).
        if (status != 0 || stat != 0) {
            std::string where;
            for (double p : pixel) where += (where.empty() ? "" : ", ") + FitsReal(p);
            throw FitsError("The pixel at (" + where +
                            "), counted from 1, has no world coordinates in this projection: the image reaches "
                            "beyond what the projection can show");
        }
    }
}

}  // namespace corvane::fits
