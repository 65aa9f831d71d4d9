/*
 * Invents the demo's correspondence: a fixed cast of senders, 200 filed letters, ten inbox scans
 * and their wording. A plan seeds its own generator, draws sorted receipt dates, then picks
 * sender, kind, variant, writing date and page count for each letter; subject, department and file
 * name follow from those. The wording is worked out later from the finished letter alone. Seeds,
 * table order and order of draws all shape the outcome. Later runs restore lost files from the
 * plan without touching the records, so a change here can make restored pages disagree with an
 * existing archive.
 */
#include "demo/demoletters.h"

#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>

namespace {

// Kept as a plain int in the sender table and in each letter. A kind added here needs its own case
// in subjectFor, departmentFor and DemoTextFor; without one it gets the subject and text of a
// delayed delivery and the Management department.
enum Kind {
    Invoice,
    Reminder,
    OrderConfirmation,
    Quotation,
    PriceList,
    Complaint,
    Enquiry,
    ContractRenewal,
    InsuranceClaim,
    ChangeOfAddress,
    Application,
    Reference,
    Meeting,
    RentNotice,
    CreditNote,
    DeliveryDelay,
    KindCount
};

struct SenderPlan {
    DemoSender sender;
    // planLetter draws one of these with equal chance, so the list must not be empty; naming a
    // kind twice would double its share.
    QList<int> kinds;
    // Share in the draw relative to the other senders, see pickSender.
    int weight;
};

// Built on first use and kept until the program ends. A letter stores its sender as a position in
// this list, so moving or inserting an entry gives the same letter numbers other senders.
const QList<SenderPlan> &senderPlans()
{
    static const QList<SenderPlan> plans = [] {
        auto firm = [](const char *name, QStringList address, const char *phone, const char *signatory,
                        const char *position, QList<int> kinds) {
            SenderPlan p;
            p.sender.Sender = QString::fromUtf8(name);
            p.sender.letterhead = p.sender.Sender;
            p.sender.address = address;
            p.sender.phone = QString::fromUtf8(phone);
            p.sender.signatory = QString::fromUtf8(signatory);
            p.sender.position = QString::fromUtf8(position);
            p.kinds = kinds;
            // With 20 firms at 3 and 9 persons at 1 the weights add up to 69, so a given firm is
            // three times as likely to be drawn as a given person.
            p.weight = 3;
            return p;
        };
        auto person = [](const char *filed, QStringList address, const char *phone, QList<int> kinds) {
            SenderPlan p;
            p.sender.Sender = QString::fromUtf8(filed);
            // The filed form has the last name first: "B, A" is split and turned round to "A B"
            // for letterhead and signature. value() gives an empty text instead of failing when
            // there is no comma.
            const QStringList parts = p.sender.Sender.split(QStringLiteral(", "));
            p.sender.letterhead = parts.value(1) + QLatin1Char(' ') + parts.value(0);
            p.sender.address = address;
            p.sender.phone = QString::fromUtf8(phone);
            p.sender.signatory = p.sender.letterhead;
            p.sender.person = true;
            p.kinds = kinds;
            p.weight = 1;
            return p;
        };
        return QList<SenderPlan>{
            firm("Miller & Sons Ltd.", {"Stationers and Office Furnishers", "14 Harbour Road, Portsfield PF2 4QA"},
                "Portsfield 41 22 07", "George Miller", "Sales Manager",
                {Invoice, Reminder, OrderConfirmation, PriceList, CreditNote, DeliveryDelay}),
            firm("Miller Freight Services", {"Unit 7, Canal Wharf, Eastcombe EC4 9LT"}, "Eastcombe 30 81 55",
                "Sandra Pike", "Operations", {Invoice, Reminder, DeliveryDelay, Quotation}),
            firm("Millbrook Insurance plc", {"Millbrook House, 2 Queen's Square, Kingsmere KM1 1AB"},
                "Kingsmere 77 10 00", "Derek Holloway", "Claims Department",
                {InsuranceClaim, ContractRenewal, Invoice}),
            firm("Milton Office Supplies", {"88 Market Street, Northbridge NB2 6RS"}, "Northbridge 55 14 90",
                "Anne Milton", "Proprietor", {Quotation, PriceList, OrderConfirmation, Invoice}),
            firm("O'Neil Brothers Builders", {"The Yard, Mill Lane, Ashford Vale AV3 2JD"}, "Ashford Vale 61 43 18",
                "Sean O'Neil", "Partner", {Quotation, Invoice, Reminder, DeliveryDelay}),
            firm("O'Brien Shipping Co.", {"Pier 4, Harbour Front, Portsfield PF1 2SS"}, "Portsfield 40 09 33",
                "Liam O'Brien", "Managing Director", {Invoice, DeliveryDelay, Quotation}),
            firm("D'Arcy & Partners, Solicitors", {"3 Chancery Row, Kingsmere KM2 8PL"}, "Kingsmere 70 26 64",
                "Eleanor D'Arcy", "Senior Partner", {ContractRenewal, RentNotice, InsuranceClaim, Invoice}),
            firm("Harper Electrical Ltd.", {"21 Foundry Lane, Northbridge NB4 1EE"}, "Northbridge 58 37 02",
                "Tom Harper", "Director", {Quotation, Invoice, OrderConfirmation}),
            firm("Harrison Printing Works", {"Old Mill, River Walk, Eastcombe EC1 5PW"}, "Eastcombe 33 48 19",
                "Joan Harrison", "Print Manager", {Quotation, Invoice, OrderConfirmation, CreditNote}),
            firm("Hartley Bank plc", {"Business Banking, 1 High Street, Northbridge NB1 1HB"}, "Northbridge 50 00 50",
                "Richard Coles", "Business Account Manager", {ChangeOfAddress, Meeting, ContractRenewal}),
            firm("Norland Paper Mills", {"Norland Bridge, Ashford Vale AV1 7NP"}, "Ashford Vale 60 12 12",
                "Ingrid Norland", "Export Sales", {PriceList, OrderConfirmation, Invoice, DeliveryDelay}),
            firm("Norland Packaging Ltd.", {"Norland Bridge, Ashford Vale AV1 7NQ"}, "Ashford Vale 60 12 40",
                "Peter Walsh", "Customer Service", {Quotation, Invoice, CreditNote}),
            firm("Westfield County Council", {"County Hall, Westfield WF1 2CC"}, "Westfield 90 40 00",
                "M. J. Barker", "Estates Officer", {RentNotice, Meeting, ChangeOfAddress}),
            firm("Westfield Water Board", {"Reservoir Road, Westfield WF3 6WB"}, "Westfield 92 11 70",
                "Customer Accounts", "", {Invoice, Reminder}),
            firm("Baxter Haulage", {"Depot 2, Ring Road, Kingsmere KM5 3BH"}, "Kingsmere 74 55 91",
                "Frank Baxter", "Owner", {Invoice, DeliveryDelay, Quotation}),
            firm("Crown Stationers", {"5 Crown Arcade, Portsfield PF3 1CA"}, "Portsfield 44 71 26",
                "Ruth Ellis", "Accounts", {PriceList, OrderConfirmation, Invoice, CreditNote}),
            firm("Fairway Computer Services", {"Fairway Business Park, Eastcombe EC6 2FC"}, "Eastcombe 39 90 10",
                "Neil Forsyth", "Account Manager", {Quotation, ContractRenewal, Invoice}),
            firm("Greenhill Tax Advisers", {"12 Greenhill Terrace, Kingsmere KM3 4GT"}, "Kingsmere 72 83 47",
                "Margaret Greenhill", "Chartered Tax Adviser", {Invoice, Meeting}),
            firm("Kingsley & Webb, Accountants", {"Webb House, 40 Bridge Street, Northbridge NB3 9KW"},
                "Northbridge 56 62 20", "Arthur Webb", "Partner", {Meeting, Invoice, ContractRenewal}),
            firm("Thornton Steel Ltd.", {"Furnace Lane, Eastcombe EC2 8TS"}, "Eastcombe 31 17 85",
                "Colin Thornton", "Purchasing Manager", {Complaint, Enquiry, OrderConfirmation}),
            person("O'Neil, Patrick", {"27 Orchard Close", "Ashford Vale AV2 5OC"}, "Ashford Vale 64 20 31",
                {Application, Complaint, Enquiry}),
            person("O'Neil, Margaret", {"9 Rose Cottages, Church Lane", "Kingsmere KM4 6RC"}, "",
                {Reference, ChangeOfAddress, Enquiry}),
            person("Smith, John", {"112 Victoria Avenue", "Northbridge NB5 2VA"}, "Northbridge 59 80 14",
                {Complaint, Enquiry}),
            person("Smithson, Alice", {"Flat 3, 6 Park Crescent", "Portsfield PF4 7PC"}, "",
                {Application, ChangeOfAddress}),
            person("Schmidt, Karl", {"Lindenstraße 18", "Westfield WF2 9LS"}, "Westfield 91 05 63",
                {Enquiry, Complaint}),
            person("Dubois, Hélène", {"4 Quay Street", "Portsfield PF1 4QS"}, "Portsfield 42 66 08",
                {Application, Enquiry}),
            person("McAllister, Fiona", {"The Old Rectory", "Eastcombe EC3 1OR"}, "",
                {Reference, Application}),
            person("Nakamura, Kenji", {"56 Hill Road", "Kingsmere KM6 2HR"}, "Kingsmere 79 34 50",
                {Enquiry, Complaint}),
            person("Smithers, Ronald", {"2 Station Cottages", "Ashford Vale AV4 8SC"}, "",
                {Complaint, ChangeOfAddress}),
        };
    }();
    return plans;
}

QString departmentFor(int kind, int sender)
{
    const QString &name = senderPlans().at(sender).sender.Sender;
    // Carriers are recognised by a word in the sender's name, so renaming one can move its letters
    // to another department. It matters for invoices and delay notices only: a carrier's reminder
    // still goes to Accounts and its quotation to Purchasing.
    const bool carrier = name.contains(QLatin1String("Freight")) || name.contains(QLatin1String("Shipping"))
        || name.contains(QLatin1String("Haulage"));
    switch (kind) {
    case Invoice:
    case DeliveryDelay:
        return carrier ? QStringLiteral("Shipping") : kind == Invoice ? QStringLiteral("Accounts")
                                                                      : QStringLiteral("Purchasing");
    case Reminder:
    case CreditNote:
        return QStringLiteral("Accounts");
    case OrderConfirmation:
    case Quotation:
    case PriceList:
        return QStringLiteral("Purchasing");
    case Complaint:
    case Enquiry:
        return QStringLiteral("Sales");
    case ContractRenewal:
    case InsuranceClaim:
    case RentNotice:
        return QStringLiteral("Legal");
    case Application:
    case Reference:
        return QStringLiteral("Personnel");
    // Meetings and changes of address end up here.
    default:
        return QStringLiteral("Management");
    }
}

// Goods for the rows of an enclosure table. DemoTextFor walks this list in steps of 5, so a length
// divisible by 5 would make the rows go round a few items only.
const QStringList &items()
{
    static const QStringList list{
        QStringLiteral("Copier paper A4, 80 g, box of 2500 sheets"),
        QStringLiteral("Lever arch files, blue, pack of 10"),
        QStringLiteral("Toner cartridge for LX 400 copier"),
        QStringLiteral("Filing cabinet, steel, four drawers"),
        QStringLiteral("Window envelopes C4, box of 250"),
        QStringLiteral("Suspension files, foolscap, box of 50"),
        QStringLiteral("Archive boxes, corrugated, pack of 20"),
        QStringLiteral("Steel shelving unit, 2 m"),
        QStringLiteral("Typewriter ribbons, pack of 6"),
        QStringLiteral("Continuous listing paper, 2000 sheets"),
        QStringLiteral("Desk diaries, pack of 5"),
        QStringLiteral("Document scanner service visit"),
    };
    return list;
}

// Plural nouns, since they are set into subjects and running sentences. A letter's variant runs
// from 0 to 11, so with six entries each is reached by two variants: 1 and 7 both give copier
// paper.
const QStringList &goods()
{
    static const QStringList list{QStringLiteral("filing cabinets"), QStringLiteral("copier paper"),
        QStringLiteral("shelving"), QStringLiteral("archive boxes"),
        QStringLiteral("office chairs"), QStringLiteral("printed forms")};
    return list;
}

// Five entries do not divide the twelve variants evenly: 0, 5 and 10 give the first post and 1, 6
// and 11 the second, while the other three have two variants each.
const QStringList &jobs()
{
    static const QStringList list{QStringLiteral("Accounts Clerk"), QStringLiteral("Warehouse Supervisor"),
        QStringLiteral("Secretary"), QStringLiteral("Sales Representative"),
        QStringLiteral("Records Assistant")};
    return list;
}

// The locale is fixed so that the letters carry English month names on a computer set to another
// language, as in 5 March 1996.
QString longDate(const QDate &d)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(d, QStringLiteral("d MMMM yyyy"));
}

// Amounts stay in whole pence until they are printed, which keeps sums exact. 12305 gives 123.05:
// the remainder 5 is padded to two digits. Expects zero or more.
QString money(int pence)
{
    return QStringLiteral("%1.%2").arg(pence / 100).arg(pence % 100, 2, 10, QLatin1Char('0'));
}

// Numbers that look like the sender's own: invoices in the thousands, orders with a year.
int documentNumber(const DemoLetter &l) { return 1000 + (l.LetterNo * 7919 + l.sender * 131) % 8999; }

// The result goes into a field of 60 characters whose check refuses longer text, and one refused
// value stops the whole database from being made. Longer goods or posts have to keep every subject
// within that length.
QString subjectFor(int kind, const DemoLetter &l)
{
    // The same number comes out wherever it is asked for, as it rests on letter number and sender
    // alone: letter 2 from sender 0 gives 1000 + 15838 % 8999 = 7839. That is how the body can
    // quote the number in the subject without storing it.
    const int no = documentNumber(l);
    const int year = l.written.year();
    switch (kind) {
    case Invoice:
        return QStringLiteral("Invoice No. %1").arg(no);
    case Reminder:
        return QStringLiteral("Reminder: invoice No. %1 overdue").arg(no);
    case OrderConfirmation:
        return QStringLiteral("Order confirmation %1/%2").arg(no).arg(year % 100, 2, 10, QLatin1Char('0'));
    case Quotation:
        return QStringLiteral("Quotation for %1").arg(goods().at(l.variant % goods().size()));
    // From October on the list is for the coming year, so a letter of October 1995 offers the
    // prices of 1996. The body in DemoTextFor applies the same test and has to stay in step.
    case PriceList:
        return QStringLiteral("Price list %1").arg(l.written.month() > 9 ? year + 1 : year);
    case Complaint:
        return QStringLiteral("Complaint about damaged %1").arg(goods().at(l.variant % goods().size()));
    case Enquiry:
        return QStringLiteral("Enquiry about %1").arg(goods().at(l.variant % goods().size()));
    // The part after the dash is not padded: document number 7839 gives 39, and 7805 gives just 5.
    case ContractRenewal:
        return QStringLiteral("Renewal of contract %1-%2").arg(year).arg(no % 100);
    case InsuranceClaim:
        return QStringLiteral("Claim No. %1, water damage in store room").arg(no);
    case ChangeOfAddress:
        return QStringLiteral("Change of address");
    case Application:
        return QStringLiteral("Application for the post of %1").arg(jobs().at(l.variant % jobs().size()));
    case Reference:
        return QStringLiteral("Reference for Mr. Daniel Frost");
    case Meeting:
        return QStringLiteral("Invitation to the annual meeting %1").arg(year);
    case RentNotice:
        return QStringLiteral("Notice of rent increase, Unit 4, Station Road");
    case CreditNote:
        return QStringLiteral("Credit note No. %1").arg(no);
    default:
        return QStringLiteral("Delay of delivery, your order %1").arg(no);
    }
}

// Draws again until enough weekdays are found, so the range must hold at least one day from Monday
// to Friday or the loop would not end. The same day may come up more than once.
QList<QDate> receiptDates(QRandomGenerator &rng, int count, const QDate &first, const QDate &last)
{
    QList<QDate> dates;
    const qint64 span = first.daysTo(last);
    while (dates.size() < count) {
        // The added 1 makes the last day reachable. From 28 July to 8 August 1997 the span is 11
        // and the draw gives 0 to 11; offsets 5 and 6 are a weekend and are thrown away below.
        const QDate d = first.addDays(qint64(rng.bounded(quint32(span + 1))));
        if (d.dayOfWeek() <= 5)
            dates << d;
    }
    // Both plans number their letters in this order, so letter numbers rise with the date of
    // receipt.
    std::sort(dates.begin(), dates.end());
    return dates;
}

// Takes the weights off a drawn number until it drops below zero. A draw of 4 becomes 1 after the
// first firm and -2 after the second, so index 1 is returned; draws 0 to 2 give index 0.
int pickSender(QRandomGenerator &rng)
{
    int total = 0;
    for (const SenderPlan &p : senderPlans())
        total += p.weight;
    int r = int(rng.bounded(quint32(total)));
    for (int i = 0; i < senderPlans().size(); ++i) {
        r -= senderPlans().at(i).weight;
        if (r < 0)
            return i;
    }
    // Not reached while the weights are positive, because the draw is below their sum.
    return 0;
}

// Makes five draws per letter in a fixed order: sender, kind, variant, days before receipt, pages.
// Adding, dropping or moving one shifts the sequence, and the letters planned after it change as
// well.
DemoLetter planLetter(QRandomGenerator &rng, int number, const QDate &received)
{
    DemoLetter l;
    l.LetterNo = number;
    l.sender = pickSender(rng);
    const SenderPlan &plan = senderPlans().at(l.sender);
    l.kind = plan.kinds.at(int(rng.bounded(quint32(plan.kinds.size()))));
    l.variant = int(rng.bounded(12u));
    l.Received = received;
    // One to four days before receipt, so no letter arrives on the day it is written; a draw of 3
    // dates it four days back.
    l.written = received.addDays(-1 - qint64(rng.bounded(4u)));
    // Has to wait until here, because the subject reads the number, sender, variant and writing
    // date set above.
    l.Subject = subjectFor(l.kind, l);
    l.Department = departmentFor(l.kind, l.sender);
    // First letter of the signatory and first letter of the last word, so a middle initial is
    // passed over. The number after the slash runs from 100 to 799: document number 7839 leaves
    // 139 and gives 239.
    const QString initials = plan.sender.signatory.left(1) + plan.sender.signatory.section(QLatin1Char(' '), -1).left(1);
    l.reference = plan.sender.person ? QString()
                                     : QStringLiteral("%1/%2").arg(initials.toUpper()).arg(documentNumber(l) % 700 + 100);
    // Statements and conditions travel as enclosures on further sheets.
    const bool enclosures = l.kind == Invoice || l.kind == OrderConfirmation || l.kind == PriceList
        || l.kind == Quotation || l.kind == ContractRenewal || l.kind == InsuranceClaim;
    // Drawn for kinds without enclosures too, so that the kind does not alter the number of draws.
    // Of the 100 values, 55 give one page, 33 give two and 12 give three.
    const quint32 r = rng.bounded(100u);
    l.Pages = !enclosures ? 1 : r < 55 ? 1
        : r < 88                       ? 2
                                       : 3;
    return l;
}

// The width is a minimum: 17 at width 5 gives LTR00017.tif, and a longer number would not be cut.
// MakeDemoArchive measures only the last letter's path, so it relies on these names being equally
// long, 12 characters at present.
QString serialName(const char *prefix, int number, int width, const char *extension)
{
    return QStringLiteral("%1%2.%3")
        .arg(QLatin1String(prefix))
        .arg(number, width, 10, QLatin1Char('0'))
        .arg(QLatin1String(extension));
}

} // namespace

// Keeps the order of the sender table, so the index in a letter serves for both lists;
// writeRecords looks up the filed name this way.
const QList<DemoSender> &DemoSenders()
{
    static const QList<DemoSender> senders = [] {
        QList<DemoSender> list;
        for (const SenderPlan &p : senderPlans())
            list << p.sender;
        return list;
    }();
    return senders;
}

// Built once and not changed afterwards. The archive code keeps pointers to entries while letters
// are written on several threads, and it takes the last entry for its path check, so the list must
// stay fixed and must not be empty.
const QList<DemoLetter> &DemoLetterPlan()
{
    static const QList<DemoLetter> letters = [] {
        // The same seed gives the same sequence on every run, which lets a later run restore
        // exactly the letters that the records describe. The dates take the first draws, so asking
        // for more of them changes the letters too.
        QRandomGenerator rng(19970802);
        const QList<QDate> dates = receiptDates(rng, 200, QDate(1993, 2, 1), QDate(1997, 7, 25));
        QList<DemoLetter> list;
        for (int i = 0; i < dates.size(); ++i) {
            DemoLetter l = planLetter(rng, i + 1, dates.at(i));
            // A few letters came in other ways than the flat-bed scanner.
            switch (l.LetterNo) {
            case 17:
            case 133:
                // Set after planLetter has made its draws, so turning a letter into another file
                // kind leaves its neighbours as they were.
                l.fileKind = DemoFileKind::Fax;
                l.Pages = 1;
                break;
            case 23:
            case 96:
            case 177:
                // The page count is settled after the switch, where one page becomes two and three
                // stay three.
                l.fileKind = DemoFileKind::Dcx;
                break;
            case 31:
            case 162:
                l.fileKind = DemoFileKind::Pcx;
                // PCX holds a single picture, and so does the JPEG below, so a drawn second or
                // third page is dropped.
                l.Pages = 1;
                break;
            case 45:
            case 119:
            case 188:
                l.fileKind = DemoFileKind::Jpeg;
                l.Pages = 1;
                break;
            default:
                break;
            }
            // DCX files came in over the fax modem, a cover letter and its sheets.
            if (l.fileKind == DemoFileKind::Dcx)
                l.Pages = std::max(l.Pages, 2);
            // Faxes take tif like ordinary scans; only the file kind tells them apart. The records
            // store the file name, so another extension here would leave an existing archive
            // pointing at the old name.
            const char *ext = l.fileKind == DemoFileKind::Dcx ? "dcx"
                : l.fileKind == DemoFileKind::Pcx             ? "pcx"
                : l.fileKind == DemoFileKind::Jpeg            ? "jpg"
                                                              : "tif";
            l.fileName = serialName("LTR", l.LetterNo, 5, ext);
            list << l;
        }
        return list;
    }();
    return letters;
}

const QList<DemoLetter> &DemoInboxPlan()
{
    static const QList<DemoLetter> letters = [] {
        // A seed of its own keeps the inbox independent of the filed letters: a change in their
        // draws does not reach it. The dates begin on the Monday after the last possible filing
        // date.
        QRandomGenerator rng(19970806);
        const QList<QDate> dates = receiptDates(rng, 10, QDate(1997, 7, 28), QDate(1997, 8, 8));
        QList<DemoLetter> list;
        for (int i = 0; i < dates.size(); ++i) {
            // Numbers 201 to 210 follow on from the filed letters, which gives the scans document
            // numbers and wording seeds of their own. The file names count from 1 all the same.
            DemoLetter l = planLetter(rng, 201 + i, dates.at(i));
            l.Pages = 1;
            // Index 6 is the seventh scan, SCAN0007.jpg. Kind and extension hang on the same test
            // and have to change together.
            l.fileKind = i == 6 ? DemoFileKind::Jpeg : DemoFileKind::Tiff;
            l.fileName = serialName("SCAN", i + 1, 4, i == 6 ? "jpg" : "tif");
            list << l;
        }
        return list;
    }();
    return letters;
}

// Works out the wording afresh on each call and stores nothing. Quantities and prices are drawn
// for every kind, needed or not, since the sum in the paragraphs and the enclosure table come from
// the same rows.
DemoLetterText DemoTextFor(const DemoLetter &l)
{
    const DemoSender &s = senderPlans().at(l.sender).sender;
    const int no = documentNumber(l);
    // The same choice as in subjectFor, so that subject and body name the same goods.
    const QString item = goods().at(l.variant % goods().size());
    // Seeding by letter number makes the text independent of how often and in which order letters
    // are asked for. The product is unsigned and wraps at 32 bits: letter 2 gives 1013904226. As
    // the multiplier is odd, different letter numbers give different seeds.
    QRandomGenerator rng(quint32(l.LetterNo * 2654435761u));
    DemoLetterText t;
    t.salutation = s.person ? QStringLiteral("Dear Sir or Madam,") : QStringLiteral("Dear Sirs,");
    t.closing = s.person ? QStringLiteral("Yours faithfully,") : QStringLiteral("Yours faithfully,");

    QList<int> pence;
    QStringList rows;
    int total = 0;
    // Gives 6 to 13 rows.
    const int lines = 6 + int(rng.bounded(8u));
    for (int i = 0; i < lines; ++i) {
        // Quantity and price are drawn in separate statements because within one expression the
        // language may leave their order open, and the amounts could then differ between builds.
        const int qty = 1 + int(rng.bounded(24u));
        const int unit = 150 + int(rng.bounded(9000u));
        // Stays far inside an int: at most 13 rows of 24 times 9149 pence, 2854488 in all.
        total += qty * unit;
        // Three cells parted by bars: quantity, item, row amount. Steps of 5 through twelve items
        // meet each one once before any repeats: variant 3 takes items 3, 8, 1, 6, 11, 4 and so
        // on, and only a 13th row comes back to item 3.
        rows << QStringLiteral("%1|%2|%3").arg(qty).arg(items().at((l.variant + i * 5) % items().size()), money(qty * unit));
    }
    const QString totalText = money(total);
    const QString due = longDate(l.written.addDays(30));

    // Dates in the paragraphs are counted from the day of writing, so that past and coming events
    // fall on the right side of it. Each arg call fills the lowest placeholders still open, so the
    // calls must follow the numbering in the text.
    switch (l.kind) {
    case Invoice:
        t.paragraphs = {
            QStringLiteral("We thank you for your order and enclose our invoice No. %1 for the goods delivered to "
                           "your premises at Station Road on %2.")
                .arg(no)
                .arg(longDate(l.written.addDays(-6))),
            QStringLiteral("The total amount of £%1 including VAT is payable within thirty days, that is by %2. "
                           "Please quote the invoice number with your remittance.")
                .arg(totalText, due),
            QStringLiteral("Our bank details are printed overleaf. Should any item be missing or damaged, kindly "
                           "let us know within eight days of delivery."),
        };
        break;
    // The invoice is dated 45 days back, which is beyond the thirty days that the invoice text
    // allows for payment.
    case Reminder:
        t.paragraphs = {
            QStringLiteral("According to our records, our invoice No. %1 of %2 for £%3 has not yet been paid, "
                           "although the period of payment has now expired.")
                .arg(no)
                .arg(longDate(l.written.addDays(-45)), totalText),
            QStringLiteral("No doubt this is an oversight. We should be grateful if you would settle the account "
                           "within the next fourteen days."),
            QStringLiteral("If you have already sent your payment, please disregard this letter."),
        };
        break;
    case OrderConfirmation:
        t.paragraphs = {
            QStringLiteral("Thank you for your order of %1, which we confirm as listed on the attached sheet.")
                .arg(longDate(l.written.addDays(-3))),
            QStringLiteral("Delivery will be made by our own transport in the week beginning %1. Our general "
                           "terms of sale apply; prices are net, plus VAT at the current rate.")
                .arg(longDate(l.written.addDays(10))),
            QStringLiteral("Please check the goods on arrival and sign the delivery note."),
        };
        break;
    case Quotation:
        t.paragraphs = {
            QStringLiteral("Further to your enquiry of %1 we are pleased to quote for the supply of %2 as follows.")
                .arg(longDate(l.written.addDays(-9)), item),
            QStringLiteral("The price for the complete supply is £%1, carriage paid to your premises. This "
                           "quotation is valid for sixty days.")
                .arg(totalText),
            QStringLiteral("We hope to receive your order and assure you of our best attention at all times."),
        };
        break;
    case PriceList:
        t.paragraphs = {
            QStringLiteral("Please find enclosed our new price list, valid from 1 January %1.")
                .arg(l.written.month() > 9 ? l.written.year() + 1 : l.written.year()),
            QStringLiteral("Owing to higher costs of raw materials and transport some prices have had to be raised "
                           "slightly. Orders received before the end of the month will still be charged at the old "
                           "prices."),
            QStringLiteral("We look forward to continuing our business relationship."),
        };
        break;
    case Complaint:
        t.paragraphs = {
            QStringLiteral("I regret to inform you that the %1 delivered on %2 arrived in a damaged condition. Two "
                           "of the packages had been opened and the contents were scratched and dented.")
                .arg(item, longDate(l.written.addDays(-4))),
            QStringLiteral("I must ask you either to replace the damaged goods or to credit the full amount. The "
                           "goods are being held at your disposal."),
            QStringLiteral("I should be glad to hear from you without delay."),
        };
        break;
    case Enquiry:
        t.paragraphs = {
            QStringLiteral("I have seen your advertisement and should be grateful for further information about "
                           "your range of %1.")
                .arg(item),
            QStringLiteral("Could you please send me your current catalogue and price list, and let me know your "
                           "terms of delivery and whether you grant a discount on larger orders?"),
        };
        break;
    // addMonths keeps to valid dates: 31 December plus two months gives the last day of February.
    // Two months are at least 59 days, so the thirty-day limit for returning the signed copy comes
    // before the expiry.
    case ContractRenewal:
        t.paragraphs = {
            QStringLiteral("The agreement between our firms expires on %1. We should be pleased to renew it on the "
                           "terms set out in the enclosed draft.")
                .arg(longDate(l.written.addMonths(2))),
            QStringLiteral("The annual fee of £%1 remains unchanged; the notice period has been shortened to three "
                           "months, as discussed at our last meeting.")
                .arg(totalText),
            QStringLiteral("Please return one signed copy of the agreement to us by %1.").arg(due),
        };
        break;
    case InsuranceClaim:
        t.paragraphs = {
            QStringLiteral("We acknowledge receipt of your claim form concerning the water damage in your store "
                           "room, reported on %1, and have registered it under No. %2.")
                .arg(longDate(l.written.addDays(-12)))
                .arg(no),
            QStringLiteral("Our assessor, Mr. Quinn, will call on you within the next ten days. Please keep the "
                           "damaged records and boxes until he has seen them."),
            QStringLiteral("The conditions of your policy that apply to this claim are set out on the enclosed sheet."),
        };
        break;
    case ChangeOfAddress:
        t.paragraphs = {
            QStringLiteral("Please note that from %1 our address will be:").arg(longDate(l.written.addDays(21))),
            QStringLiteral("%1, Ashford Vale AV1 3NA.").arg(s.person ? QStringLiteral("11 Meadow View") : QStringLiteral("Norland House, 2 Bridge End")),
            QStringLiteral("Telephone numbers remain unchanged. We should be grateful if you would amend your "
                           "records accordingly."),
        };
        break;
    // The post is picked as in subjectFor, so that the first sentence and the subject agree.
    case Application:
        t.paragraphs = {
            QStringLiteral("I wish to apply for the post of %1 advertised in the Northbridge Gazette of %2.")
                .arg(jobs().at(l.variant % jobs().size()), longDate(l.written.addDays(-8))),
            QStringLiteral("For the past five years I have worked for a wholesale firm in Portsfield, where I was "
                           "responsible for the order files and the correspondence with suppliers."),
            QStringLiteral("I enclose my curriculum vitae and copies of two references, and should be pleased to "
                           "come for an interview at any time convenient to you."),
        };
        break;
    // The plans contain no letter written before late January 1993, so the last year of employment
    // is 1992 at the earliest and comes after 1989.
    case Reference:
        t.paragraphs = {
            QStringLiteral("Mr. Daniel Frost was employed by me from 1989 until %1 as a clerk in my office.")
                .arg(l.written.year() - 1),
            QStringLiteral("He carried out his duties conscientiously and to my complete satisfaction. He is "
                           "punctual, reliable and gets on well with colleagues and customers."),
            QStringLiteral("I can recommend him without reservation."),
        };
        break;
    // The reply is due two weeks before the meeting.
    case Meeting:
        t.paragraphs = {
            QStringLiteral("We have pleasure in inviting you to our annual meeting, to be held at the Grand Hotel, "
                           "Northbridge, on %1 at 10.30 a.m.")
                .arg(longDate(l.written.addDays(28))),
            QStringLiteral("The agenda and the annual accounts will be sent to you a week before the meeting. "
                           "Lunch will be served at one o'clock."),
            QStringLiteral("Kindly let us know by %1 whether you will be able to attend.").arg(longDate(l.written.addDays(14))),
        };
        break;
    case RentNotice:
        t.paragraphs = {
            QStringLiteral("In accordance with clause 7 of the lease, we hereby give notice that the rent for Unit 4, "
                           "Station Road, will be increased to £%1 per quarter with effect from %2.")
                .arg(totalText, longDate(l.written.addMonths(3))),
            QStringLiteral("The increase reflects the rise in rents for comparable premises in the district since the "
                           "last review."),
            QStringLiteral("Should you wish to discuss the matter, please contact the undersigned."),
        };
        break;
    // The credit is a seventh of the drawn total, cut to whole pence: 10000 gives 1428, printed as
    // 14.28.
    case CreditNote:
        t.paragraphs = {
            QStringLiteral("With reference to your letter of %1 we enclose our credit note No. %2 for £%3 covering "
                           "the goods returned.")
                .arg(longDate(l.written.addDays(-10)))
                .arg(no)
                .arg(money(total / 7)),
            QStringLiteral("The amount will be set off against your next invoice. We apologise for the inconvenience "
                           "caused."),
        };
        break;
    // Delayed deliveries, and any kind that has no case of its own.
    default:
        t.paragraphs = {
            QStringLiteral("We regret to inform you that the delivery of your order %1 will be delayed by about two "
                           "weeks, owing to a shortage of materials at our suppliers.")
                .arg(no),
            QStringLiteral("We expect to dispatch the goods on %1 and will inform you as soon as they have left our "
                           "warehouse.")
                .arg(longDate(l.written.addDays(16))),
            QStringLiteral("We very much regret this delay and trust that it will not cause you undue inconvenience."),
        };
        break;
    }

    // An enclosure is filled in whatever the page count, so it is also there for a one-page kind
    // that the DCX rule has raised to two pages. These three kinds get numbered clauses, the
    // others a table.
    if (l.kind == ContractRenewal || l.kind == InsuranceClaim || l.kind == Quotation) {
        t.enclosureTitle = l.kind == InsuranceClaim ? QStringLiteral("Policy conditions applying to claim No. %1").arg(no)
            : l.kind == Quotation                   ? QStringLiteral("Terms of delivery and payment")
                                                    : QStringLiteral("Draft agreement, clauses 1 to 8");
        // The same eight clauses serve all three kinds. The title of the draft agreement speaks of
        // clauses 1 to 8, so adding or removing one means changing that title too.
        t.enclosureLines = {
            QStringLiteral("1. The agreement runs for twelve months and is renewed for a further year unless notice "
                           "is given in writing."),
            QStringLiteral("2. Notice of termination must reach the other party three months before the end of the term."),
            QStringLiteral("3. Prices are net, plus value added tax at the rate in force on the date of supply."),
            QStringLiteral("4. Invoices are payable within thirty days; 2 per cent discount is allowed for payment "
                           "within ten days."),
            QStringLiteral("5. Goods remain our property until paid for in full."),
            QStringLiteral("6. Claims for damage in transit must be made in writing within eight days of delivery."),
            QStringLiteral("7. Neither party is liable for delays caused by circumstances beyond its control."),
            QStringLiteral("8. Place of performance and jurisdiction is Northbridge."),
        };
    } else {
        t.enclosureTitle = l.kind == PriceList ? QStringLiteral("Price list (excerpt)")
                                               : QStringLiteral("Statement to No. %1").arg(no);
        t.enclosureIsTable = true;
        t.enclosureLines = rows;
        // Has the same three cells as the rows above, with the quantity left empty. The amount is
        // the one that an invoice quotes in its second paragraph.
        t.enclosureLines << QStringLiteral("|Total, carried forward|%1").arg(totalText);
    }
    return t;
}
