#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The letters of the demo archive. The plan is fixed (a seeded generator), so every run of
// --make-demo produces the same records and the same pages, and a second run can tell which
// files belong to it.

// How a letter was filed.
enum class DemoFileKind {
    Tiff, // two-colour G4 TIFF at 300 dpi, one page per sheet
    Fax,  // two-colour TIFF page at 204 x 98 dpi, as a fax machine delivers it
    Dcx,  // PCX pages in a DCX container
    Pcx,  // one PCX page
    Jpeg, // a grey scan
};

// Who wrote: a firm or a private person, as the archive files them.
struct DemoSender {
    QString Sender;      // as filed in the Sender field ("O'Neil, Patrick")
    QString letterhead;  // as printed at the top of the letter ("Patrick O'Neil")
    QStringList address; // lines under the letterhead
    QString phone;
    QString signatory; // who signs
    QString position;  // under the signature; empty for private persons
    bool person = false;
};

struct DemoLetter {
    int LetterNo = 0;
    int sender = 0; // index into DemoSenders()
    QDate Received;
    QDate written; // the date printed on the letter
    QString Subject;
    QString Department;
    QString reference; // the sender's reference, printed under the address
    int kind = 0;      // which body text
    int variant = 0;   // which wording of that body
    int Pages = 1;
    DemoFileKind fileKind = DemoFileKind::Tiff;
    QString fileName; // LTR00001.tif; SCAN0001.tif in the inbox
};

const QList<DemoSender> &DemoSenders();

// The indexed letters, LetterNo 1 upwards in order of receipt.
const QList<DemoLetter> &DemoLetterPlan();

// Scans that wait in the inbox: no record points to them.
const QList<DemoLetter> &DemoInboxPlan();

// The body of a letter of the given kind and variant: paragraphs for the first page, and for
// each further page its heading and lines (enclosures: statements, conditions).
struct DemoLetterText {
    QString salutation;
    QStringList paragraphs;
    QString closing;
    QString enclosureTitle;
    QStringList enclosureLines; // "Qty|Description|Amount" rows or numbered clauses
    bool enclosureIsTable = false;
};
DemoLetterText DemoTextFor(const DemoLetter &letter);
