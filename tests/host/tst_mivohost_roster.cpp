#include "InstructionCount.h"
#include "MivoHostCommand.h"

#include <MivoAccountConnection.h>
#include <MivoBuddyContact.h>
#include <MivoBuddyGroup.h>
#include <MivoHost.h>
#include <MivoSubscriptionType.h>

#include <sys/stat.h>

namespace {

Outcome roster(const QStringList& arguments)
{
    return mivoHost(QStringList("roster") + arguments);
}

const QString plugin = ROSTER_PLUGIN;
const QString fixture = ROSTERS_FIXTURE;

/** What stands around a roster in an export of one user; it begins in line 1. */
QByteArray exportOf(const QByteArray& items)
{
    return "<server-data xmlns='urn:xmpp:pie:0'><host jid='example.org'><user name='ann'>"
           "<query xmlns='jabber:iq:roster'>"
        + items + "</query></user></host></server-data>\n";
}

QString contactLine(const QString& name, const QString& id, const QString& subscription)
{
    return QString(
               "  contact \"%1\": id \"%2\", presence \"Offline\", account \"ann@example.org\", "
               "type \"example.org\", subscription \"%3\"\n")
        .arg(name, id, subscription);
}

} // namespace

/** The command "roster" and the plug-in that reads server exports, as their user sees them. */
class MivoHostRosterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSampleIsShownAsATree();
    void everyKindOfEntryIsShown();
    void anEmptyListIsSaidToBeEmpty();
    void aContainerIsShownWhereverItStandsButNotInsideItself();
    void namesStayOnTheirLine();
    void aCallThatGivesNoContactListFails_data();
    void aCallThatGivesNoContactListFails();
    void everySubscriptionStateHasAType_data();
    void everySubscriptionStateHasAType();
    void aBrokenItemIsReportedAndSkipped_data();
    void aBrokenItemIsReportedAndSkipped();
    void everyValidJidIsKept_data();
    void everyValidJidIsKept();
    void groupsAreTakenFromTheItem_data();
    void groupsAreTakenFromTheItem();
    void aUserMayStandInSeveralPlaces();
    void theSameJidOnTwoHostsIsOneMergedContact();
    void whatIsSkippedOutsideOfRostersIsReported();
    void noMessageQuotesTheFile();
    void whatIsNoPartOfAContactListIsReported();
    void stanzasMayInheritTheNamespaceOfTheExport();
    void aGroupNamedLikeThePluginsOwnStaysApart();
    void messagesAreCountedWhereverTheRosterStands();
    void aFileThatIsNoExportIsRefused_data();
    void aFileThatIsNoExportIsRefused();
    void aFileThatCannotBeReadIsRefused();
    void theNameOfAnExportNeedNotBeUtf8();
    void everyEncodingOfXmlIsRead();
    void tenThousandItemsAreReadInLinearTime();
    void usersWithOneContactInCommonTakeLinearTime();
    void anItemWithManyGroupsTakesLinearTime();
    void deepNestingIsSurvived();
    void theNextListTakesTheFormerApart();

private:
    /** Not to be mistaken for a place to be filled in. */
    QString exportName() const { return folder.filePath("%2 export.xml"); }

    QString write(const QByteArray& bytes)
    {
        const QString name = exportName();
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return name;
    }

    Outcome rosterOf(const QByteArray& bytes) { return roster({plugin, write(bytes)}); }

    QTemporaryDir folder;
};

void MivoHostRosterTest::theSampleIsShownAsATree()
{
    const QString tree = QString::fromUtf8(R"(group "Family": 3 entries, 0 online
  contact "Nurse": id "nurse@capulet.example", presence "Offline", account "juliet@capulet.example", type "capulet.example", subscription "to"
  contact "Tybalt \"Cat\"": id "tybalt@capulet.example", presence "Offline", account "juliet@capulet.example", type "capulet.example", subscription "from, asked"
  merged contact "Juliet": 2 contacts, id "juliet@capulet.example", presence "Offline"
    contact "Juliet": id "juliet@capulet.example", presence "Offline", account "nurse@capulet.example", type "capulet.example", subscription "both"
    contact "My Juliet": id "juliet@capulet.example", presence "Offline", account "romeo@montague.example", type "montague.example", subscription "both"
group "Friends": 2 entries, 0 online
  contact "Romeo": id "romeo@montague.example", presence "Offline", account "juliet@capulet.example", type "capulet.example", subscription "both", 2 unread
  merged contact "Benvolio": 2 contacts, id "benvolio@montague.example", presence "Offline", 1 unread
    contact "Benvolio": id "benvolio@montague.example", presence "Offline", account "juliet@capulet.example", type "capulet.example", subscription "from"
    contact "Ben": id "benvolio@montague.example", presence "Offline", account "romeo@montague.example", type "montague.example", subscription "both", 1 unread
group "Not on the roster": 2 entries, 0 online
  temporary contact "balthasar@montague.example": no presence, account "juliet@capulet.example", 1 unread
  temporary contact "rosaline@capulet.example": no presence, account "juliet@capulet.example"
group "Without a group": 2 entries, 0 online
  contact "paris@verona.example": id "paris@verona.example", presence "Offline", account "juliet@capulet.example", type "capulet.example", subscription "none"
  contact "Frère Laurent": id "laurence@verona.example", presence "Offline", account "juliet@capulet.example", type "capulet.example", subscription "none, asked"
)");
    const QString reports
        = QString(
              R"(mivo-host roster: FILE: line 7, column 9: the contact is in 2 groups: it is shown in the first of them
mivo-host roster: FILE: line 23, column 9: found an item without jid; expected one with an address such as romeo@example.org: skipped
mivo-host roster: FILE: line 24, column 9: found an item whose jid does not fit; expected one with an address such as romeo@example.org: skipped
mivo-host roster: FILE: line 25, column 9: found an item whose subscription does not fit; expected one with the subscription none, to, from or both: skipped
mivo-host roster: FILE: line 26, column 9: found an item with the jid of line 7; expected each jid once: skipped
mivo-host roster: FILE: line 50, column 9: the contact is in another group than that of line 14: both are shown there
mivo-host roster: FILE: line 53, column 9: the contact is in another group than that of line 41: both are shown there
)")
              .replace("FILE", SAMPLE_EXPORT);
    const Outcome outcome = roster({plugin, SAMPLE_EXPORT});
    QCOMPARE(outcome.out, tree);
    QCOMPARE(outcome.error, reports);
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::everyKindOfEntryIsShown()
{
    const Outcome outcome = roster({fixture});
    QCOMPARE(outcome.out, QString(R"(group "Friends": 5 entries, 1 online, 4 unread
  contact "ANN": id "ann", presence "Online": "here \"again\"", active resource "phone" of priority 5, account "me@home", type "chat", subscription "Both", 3 unread
  contact "BOB": id "bob", presence "Offline", account "me@work", type "chat", subscription "Both"
  meta-contact "Carol everywhere": 2 entries, 1 unread
    contact "CAROL": id "carol", presence "Away": "at lunch", account "me@home", type "chat", subscription "Both"
    merged contact "Carol merged": 3 contacts, id "carol@work", presence "Online", active resource "desk %2" of priority 5
      contact "CAROL@WORK": id "carol@work", presence "Online", active resource "desk %2" of priority 5, account "me@work", type "chat", subscription "Both"
      contact "CAROL@NOWHERE": id "carol@nowhere", no presence, type "chat", subscription "Both"
      contact "CAROL2@WORK": id "carol2@work", presence "Offline", account "me@work", type "chat", subscription "Both"
  temporary contact "stranger": presence "Online", active resource "phone" of priority 3, account "me@home", 2 unread
  merged contact "Nobody": 0 contacts, no presence
group "Empty": 0 entries, 0 online
contact "OUTSIDE": id "outside", no presence, type "chat", subscription "Both"
contact "bare": no presence
other entry "Something"
invalid entry
)"));
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::anEmptyListIsSaidToBeEmpty()
{
    const Outcome outcome = roster({fixture, "nothing"});
    QCOMPARE(outcome.out, QString("no entries\n"));
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::aContainerIsShownWhereverItStandsButNotInsideItself()
{
    const Outcome outcome = roster({fixture, "a cycle"});
    QCOMPARE(outcome.out,
             QString("group \"Loop\": 2 entries, 0 online\n"
                     "  group \"Loop\": 2 entries, 0 online\n"
                     "    as above\n"
                     "  meta-contact \"Inside\": 0 entries\n")
                 .repeated(2));
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::namesStayOnTheirLine()
{
    const Outcome outcome = roster({fixture, "strange names"});
    const QString rest(": 0 entries, 0 online\n");
    QCOMPARE(outcome.out,
             QString::fromUtf8("group \"two\\u000alines\\u0009and a \\u001b[31mcolour\"") + rest
                 + "group \"a \\u202eright to left\\u2028and \\u0085 more\"" + rest
                 + QString::fromUtf8("group \"a \\\\ and \\\"quotes\\\", \xf0\x9f\x98\x80 and "
                                     "caf\xc3\xa9\"")
                 + rest + "group \"\"" + rest);
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::aCallThatGivesNoContactListFails_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("a number among the entries")
        << QStringList({fixture, "a number"})
        << "MivoArg: cannot convert MivoArg::Int to MivoArg::Buddy";
    QTest::newRow("no export named") << QStringList({plugin})
                                     << "roster: roster failed: found no argument; expected the "
                                        "file name of a server export";
    QTest::newRow("no such slot") << QStringList({ECHO_PLUGIN})
                                  << "echo has no slot \"roster\"; expected one of: echo, sum, "
                                     "takeLong, fail, startTimer, firedTimers, thread, recorded";
}

void MivoHostRosterTest::aCallThatGivesNoContactListFails()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, sentence);
    const Outcome outcome = roster(arguments);
    QCOMPARE(outcome.error, "mivo-host roster: " + sentence + '\n');
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.status, 1);
}

void MivoHostRosterTest::everySubscriptionStateHasAType_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("subscription");
    QTest::newRow("left out") << QByteArray() << "none";
    QTest::newRow("none") << QByteArray("subscription='none'") << "none";
    QTest::newRow("to") << QByteArray("subscription='to'") << "to";
    QTest::newRow("from") << QByteArray("subscription='from'") << "from";
    QTest::newRow("both") << QByteArray("subscription='both'") << "both";
    QTest::newRow("left out, asked") << QByteArray("ask='subscribe'") << "none, asked";
    QTest::newRow("none, asked") << QByteArray("subscription='none' ask='subscribe'")
                                 << "none, asked";
    QTest::newRow("to, asked") << QByteArray("subscription='to' ask='subscribe'") << "to, asked";
    QTest::newRow("from, asked") << QByteArray("subscription='from' ask='subscribe'")
                                 << "from, asked";
    QTest::newRow("both, asked") << QByteArray("subscription='both' ask='subscribe'")
                                 << "both, asked";
}

void MivoHostRosterTest::everySubscriptionStateHasAType()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, subscription);
    const Outcome outcome = rosterOf(exportOf("<item jid='bob@example.net' " + attributes + "/>"));
    QCOMPARE(outcome.out,
             "group \"Without a group\": 1 entry, 0 online\n"
                 + contactLine("bob@example.net", "bob@example.net", subscription));
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::aBrokenItemIsReportedAndSkipped_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("found");
    const QString jid("; expected one with an address such as romeo@example.org: skipped");
    QTest::newRow("no jid") << QByteArray("<item name='x'/>") << "an item without jid" + jid;
    QTest::newRow("an empty jid") << QByteArray("<item jid=''/>") << "an item without jid" + jid;
    for (const char* bad :
         {"@example.org", "bob@", "a b@example.org", "bob@exa mple.org", "bob@x@y", "bob@a..b",
          "bob@.org", "b:b@example.org", "bob@example.org/", "bob@exa:mple", "/here", "@", "[]"}) {
        QTest::newRow(bad) << QByteArray("<item jid='") + bad + "'/>"
                           << "an item whose jid does not fit" + jid;
    }
    const QByteArray tooLong(1024, 'x');
    QTest::newRow("a jid that is too long") << "<item jid='" + tooLong + "@example.org'/>"
                                            << "an item whose jid does not fit" + jid;
    const QString subscription("; expected one with the subscription none, to, from or both: "
                               "skipped");
    QTest::newRow("unknown subscription")
        << QByteArray("<item jid='x@y' subscription='Both'/>")
        << "an item whose subscription does not fit" + subscription;
    QTest::newRow("removed") << QByteArray("<item jid='x@y' subscription='remove'/>")
                             << "an item whose subscription does not fit" + subscription;
    QTest::newRow("unknown ask")
        << QByteArray("<item jid='x@y' ask='perhaps'/>")
        << "an item whose ask does not fit; expected one that asks to subscribe, or for nothing: "
           "skipped";
    QTest::newRow("a second time") << QByteArray("<item jid='First@Example.net' name='other'/>")
                                   << "an item with the jid of line 2; expected each jid once: "
                                      "skipped";
    QTest::newRow("several things at once")
        << QByteArray("<item jid='@' subscription='x' ask='y'><group/><group>A</group></item>")
        << "an item whose jid does not fit" + jid;
    QTest::newRow("its tag ends in another line")
        << QByteArray("<item\n\n name='x'\n/>") << "an item without jid" + jid;
}

void MivoHostRosterTest::aBrokenItemIsReportedAndSkipped()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, found);
    const Outcome outcome = rosterOf(exportOf("\n<item jid='first@example.net'/>\n" + item
                                              + "\n<item jid='last@example.net'/>"));
    QCOMPARE(outcome.out,
             "group \"Without a group\": 2 entries, 0 online\n"
                 + contactLine("first@example.net", "first@example.net", "none")
                 + contactLine("last@example.net", "last@example.net", "none"));
    QCOMPARE(outcome.error,
             QString("mivo-host roster: %1: line 3, column 1: found ").arg(exportName()) + found
                 + '\n');
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::everyValidJidIsKept_data()
{
    QTest::addColumn<QString>("jid");
    for (const char* jid : {"example.net", "bob@example.net", "bob@example.net/a / b@c",
                            "bob@[::1]", "bob@localhost", "b\xc3\xb6@ex\xc3\xa4mple.org"})
        QTest::newRow(jid) << QString::fromUtf8(jid);
    QTest::newRow("as long as can be") << QString(1023, 'x') + "@example.net";
}

void MivoHostRosterTest::everyValidJidIsKept()
{
    QFETCH(QString, jid);
    const Outcome outcome = rosterOf(exportOf("<item name='Bob' jid='" + jid.toUtf8() + "'/>"));
    QCOMPARE(outcome.out,
             "group \"Without a group\": 1 entry, 0 online\n" + contactLine("Bob", jid, "none"));
    QCOMPARE(outcome.error, QString());
}

void MivoHostRosterTest::groupsAreTakenFromTheItem_data()
{
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("report");
    // The item begins in column 110.
    const auto several = [](int count) {
        return QString(
                   "line 1, column 110: the contact is in %1 groups: it is shown in the first of "
                   "them")
            .arg(count);
    };
    const QString noName("found a group without a name; expected one with a name: skipped");
    const QString otherElement("found another element; expected %1: skipped");
    QTest::newRow("none") << QByteArray() << "Without a group" << QString();
    QTest::newRow("one") << QByteArray("<group>A</group>") << "A" << QString();
    QTest::newRow("the same twice")
        << QByteArray("<group>A</group><group>A</group>") << "A" << QString();
    QTest::newRow("another one twice")
        << QByteArray("<group>A</group><group>B</group><group>B</group>") << "A" << several(2);
    QTest::newRow("several") << QByteArray("<group>C</group><group>A</group><group>B</group>")
                             << "C" << several(3);
    QTest::newRow("without a name") << QByteArray("\n<group/>") << "Without a group"
                                    << "line 2, column 1: " + noName;
    QTest::newRow("blank") << QByteArray("\n <group> \t</group><group>A</group>") << "A"
                           << "line 2, column 2: " + noName;
    QTest::newRow("of another namespace")
        << QByteArray("\n<group xmlns='x'>B</group><group>A</group>") << "A"
        << "line 2, column 1: " + otherElement.arg("a group");
    QTest::newRow("with an element inside") << QByteArray("\n<group>A<b>old</b>B</group>") << "AB"
                                            << "line 2, column 9: " + otherElement.arg("text");
    QTest::newRow("text between groups")
        << QByteArray("\n<group>A</group>secret") << "A"
        << "line 2, column 17: found text; expected elements alone: skipped";
}

void MivoHostRosterTest::groupsAreTakenFromTheItem()
{
    QFETCH(QByteArray, groups);
    QFETCH(QString, group);
    QFETCH(QString, report);
    const Outcome outcome
        = rosterOf(exportOf("<item name='Bob' jid='bob@example.net'>" + groups + "</item>"));
    QCOMPARE(outcome.out,
             QString("group \"%1\": 1 entry, 0 online\n").arg(group)
                 + contactLine("Bob", "bob@example.net", "none"));
    QCOMPARE(outcome.error,
             report.isEmpty()
                 ? QString()
                 : QString("mivo-host roster: %1: ").arg(exportName()) + report + '\n');
}

void MivoHostRosterTest::aUserMayStandInSeveralPlaces()
{
    const Outcome outcome = rosterOf(
        "<server-data xmlns='urn:xmpp:pie:0'>\n"
        "<host jid='example.org'><user name='ann'><query xmlns='jabber:iq:roster'>\n"
        "<item jid='bob@example.net'/></query></user></host>\n"
        "<host jid='Example.org'><user name='Ann'><query xmlns='jabber:iq:roster'>\n"
        "<item jid='bob@example.net'/><item jid='cat@example.net'/></query></user></host>\n"
        "</server-data>");
    QCOMPARE(outcome.out,
             "group \"Without a group\": 2 entries, 0 online\n"
                 + contactLine("bob@example.net", "bob@example.net", "none")
                 + contactLine("cat@example.net", "cat@example.net", "none"));
    QVERIFY2(outcome.error.endsWith("line 5, column 1: found an item with the jid of line 3; "
                                    "expected each jid once: skipped\n"),
             qPrintable(outcome.error));
}

void MivoHostRosterTest::theSameJidOnTwoHostsIsOneMergedContact()
{
    const QByteArray messages(
        "<offline-messages><message xmlns='jabber:client' from='bob@x.net/y'/>"
        "</offline-messages>");
    const Outcome outcome
        = rosterOf("<server-data xmlns='urn:xmpp:pie:0'>"
                   "<host jid='a.org'><user name='ann'><query xmlns='jabber:iq:roster'>"
                   "<item jid='bob@x.net' name='Bob'/></query>"
                   + messages
                   + "</user></host>"
                     "<host jid='b.org'><user name='ann'><query xmlns='jabber:iq:roster'>"
                     "<item jid='BOB@x.net'/></query>"
                   + messages + "</user></host></server-data>");
    QCOMPARE(outcome.out, QString(R"(group "Without a group": 1 entry, 0 online
  merged contact "Bob": 2 contacts, id "bob@x.net", presence "Offline", 2 unread
    contact "Bob": id "bob@x.net", presence "Offline", account "ann@a.org", type "a.org", subscription "none", 1 unread
    contact "BOB@x.net": id "BOB@x.net", presence "Offline", account "ann@b.org", type "b.org", subscription "none", 1 unread
)"));
    QCOMPARE(outcome.error, QString());
}

void MivoHostRosterTest::whatIsSkippedOutsideOfRostersIsReported()
{
    const Outcome outcome = rosterOf(
        "<server-data xmlns='urn:xmpp:pie:0' xmlns:xi='http://www.w3.org/2001/XInclude'>\n"
        "<host><user name='ann'/></host>\n"
        "<host jid='ann@example.org'/>\n"
        "<xi:include href='other.xml'/>\n"
        "<host jid='example.org'>\n"
        "<user password='secret'/>\n"
        "<user name='ann/b'/>\n"
        "<user name='ann'><offline-messages>\n"
        "<message xmlns='jabber:client'/></offline-messages>\n"
        "<presence xmlns='jabber:client' type='subscribe' from='@'/></user>\n"
        "</host></server-data>");
    const QString begin = QString("mivo-host roster: %1: line ").arg(exportName());
    QCOMPARE(outcome.out, QString("no entries\n"));
    QCOMPARE(outcome.error,
             begin
                 + "2, column 1: found a host without jid; expected one with a domain such as "
                   "example.org: skipped\n"
                 + begin
                 + "3, column 1: found a host whose jid does not fit; expected one with a domain "
                   "such as example.org: skipped\n"
                 + begin
                 + "4, column 1: found an include of \"other.xml\"; expected an export in one "
                   "file: skipped\n"
                 + begin
                 + "6, column 1: found a user without name; expected one with a name such as "
                   "romeo: skipped\n"
                 + begin
                 + "7, column 1: found a user whose name does not fit; expected one with a name "
                   "such as romeo: skipped\n"
                 + begin
                 + "9, column 1: found a message without from; expected one with an address such "
                   "as romeo@example.org: skipped\n"
                 + begin
                 + "10, column 1: found a presence whose from does not fit; expected one with an "
                   "address such as romeo@example.org: skipped\n");
    QCOMPARE(outcome.status, 0);
}

void MivoHostRosterTest::noMessageQuotesTheFile()
{
    const QByteArray secret("S3CRET");
    const QByteArray broken = exportOf(
        "S3CRET<item jid='S3CRET@'/><item jid='a@b' subscription='S3CRET'/>"
        "<item jid='a@b' ask='S3CRET'/><item jid='S3CRET@x'/><item jid='S3CRET@x'/><S3CRET/>"
        "<item jid='bob@example.net'><group>S3CRET</group><group>S3CRET 2</group><S3CRET/></item>"
        "<x:include xmlns:x='http://www.w3.org/2001/XInclude' "
        "href='http://S3CRET:S3CRET@example.org/a.xml?S3CRET#S3CRET'/>"
        "<x:include xmlns:x='http://www.w3.org/2001/XInclude' href='http://a:S3CRET x@b/'/>"
        "<x:include xmlns:x='http://www.w3.org/2001/XInclude' href='a:S3CRET@b'/>"
        "<x:include xmlns:x='http://www.w3.org/2001/XInclude' href='//a:S3CRET@b/c'/>");
    const Outcome outcome = rosterOf(broken);
    QVERIFY2(!outcome.error.contains(secret), qPrintable(outcome.error));
    QCOMPARE(outcome.error.count('\n'), 12);
    QCOMPARE(outcome.error.count("found an include; expected an export in one file: skipped"), 2);
    for (const char* place : {"http://example.org/a.xml", "//b/c"}) {
        QVERIFY2(outcome.error.contains(QString("found an include of \"%1\"; ").arg(place)),
                 qPrintable(outcome.error));
    }

    for (const QByteArray& refused :
         {QByteArray("<S3CRET/>"), QByteArray("<server-data xmlns='S3CRET'/>"),
          exportOf("<item name='&S3CRET;'/>"), exportOf("<S3CRET:item/>"), exportOf("</S3CRET>"),
          exportOf("<item S3CRET='' S3CRET=''/>"), exportOf("<item S3CRET/>"),
          exportOf("<?xml S3CRET?>"),
          QByteArray("<?xml version='1.0' encoding='S3CRET'?>") + exportOf("")}) {
        const Outcome refusal = rosterOf(refused);
        QCOMPARE(refusal.status, 1);
        QVERIFY2(!refusal.error.contains(secret), qPrintable(refusal.error));
    }
}

void MivoHostRosterTest::whatIsNoPartOfAContactListIsReported()
{
    const Outcome outcome = rosterOf(
        "<?xml version='1.0'?><?note?><!-- item -->\n"
        "<server-data xmlns='urn:xmpp:pie:0'>\n<other xmlns='x'><host jid='a.org'/></other>"
        "<host jid='example.org'>\n<item xmlns='jabber:iq:roster' jid='no@example.net'/>"
        "<user name='ann'>\n<vCard xmlns='vcard-temp'><FN>Ann</FN></vCard>"
        "<query xmlns='jabber:iq:privacy'><item jid='no@example.net'/></query>"
        "<presence xmlns='jabber:client' type='unsubscribe' from='no@example.net'/>"
        "<r:query xmlns:r='jabber:iq:roster' xmlns:o='x' ver='7'><o:item jid='no@example.net'/>"
        "<r:item jid='bob@example.net' "
        "o:jid='no@example.net'><o:more/><r:group>A</r:group></r:item>"
        "</r:query><offline-messages>\n<iq/></offline-messages>"
        "</user></host></server-data><!-- end -->");
    QCOMPARE(outcome.out,
             "group \"A\": 1 entry, 0 online\n"
                 + contactLine("bob@example.net", "bob@example.net", "none"));
    const QString other("found another element; expected %1: skipped");
    const QString inUser = other.arg("a roster, offline messages or a presence");
    const QStringList reports(
        {"3, column 1: " + other.arg("a host"), "4, column 1: " + other.arg("a user"),
         "5, column 1: " + inUser, "5, column 47: " + inUser,
         "5, column 116: found a presence of another type; expected one that asks to subscribe: "
         "skipped",
         "5, column 246: " + other.arg("an item"), "5, column 329: " + other.arg("a group"),
         "6, column 1: " + other.arg("a message")});
    const QString begin = QString("mivo-host roster: %1: line ").arg(exportName());
    QCOMPARE(outcome.error.split('\n'), (begin + reports.join('\n' + begin)).split('\n') << "");
}

void MivoHostRosterTest::stanzasMayInheritTheNamespaceOfTheExport()
{
    const Outcome outcome = rosterOf(
        "<server-data xmlns='urn:xmpp:pie:0'><host jid='example.org'><user name='ann'>"
        "<presence type='subscribe' from='cat@example.net'/>"
        "<offline-messages><message from='bob@example.net/x'/><message from='bob@example.net/y'/>"
        "</offline-messages></user></host></server-data>");
    QCOMPARE(outcome.out,
             QString("group \"Not on the roster\": 2 entries, 0 online\n"
                     "  temporary contact \"cat@example.net\": no presence, account "
                     "\"ann@example.org\"\n"
                     "  temporary contact \"bob@example.net\": no presence, account "
                     "\"ann@example.org\", 2 unread\n"));
    QCOMPARE(outcome.error, QString());
}

void MivoHostRosterTest::aGroupNamedLikeThePluginsOwnStaysApart()
{
    const Outcome outcome = rosterOf(
        exportOf(
            "<item jid='bob@example.net'/><item jid='cat@example.net'><group>Without a group"
            "</group></item><item jid='dan@example.net'><group>Not on the roster</group></item>")
            .replace("</user>", "<presence type='subscribe' from='eve@example.net'/></user>"));
    QCOMPARE(outcome.out,
             QString("group \"Not on the roster\": 1 entry, 0 online\n")
                 + contactLine("dan@example.net", "dan@example.net", "none")
                 + "group \"Not on the roster\": 1 entry, 0 online\n"
                   "  temporary contact \"eve@example.net\": no presence, account "
                   "\"ann@example.org\"\n"
                   "group \"Without a group\": 1 entry, 0 online\n"
                 + contactLine("bob@example.net", "bob@example.net", "none")
                 + "group \"Without a group\": 1 entry, 0 online\n"
                 + contactLine("cat@example.net", "cat@example.net", "none"));
    QCOMPARE(outcome.error, QString());
}

void MivoHostRosterTest::messagesAreCountedWhereverTheRosterStands()
{
    const Outcome outcome
        = rosterOf("<server-data xmlns='urn:xmpp:pie:0'><host jid='example.org'><user name='ann'>"
                   "<presence xmlns='jabber:client' type='subscribe' from='cat@example.net'/>"
                   "<offline-messages><message xmlns='jabber:client' from='Bob@example.net/x'/>"
                   "<message xmlns='jabber:client' from='cat@example.net/y'/>"
                   "<message xmlns='jabber:client' from='bob@example.net'/></offline-messages>"
                   "<query xmlns='jabber:iq:roster'><item jid='bob@example.net'/></query>"
                   "</user></host></server-data>");
    QCOMPARE(outcome.out,
             QString("group \"Not on the roster\": 1 entry, 0 online\n"
                     "  temporary contact \"cat@example.net\": no presence, account "
                     "\"ann@example.org\", 1 unread\n"
                     "group \"Without a group\": 1 entry, 0 online\n")
                 + contactLine("bob@example.net", "bob@example.net", "none").trimmed().prepend("  ")
                 + ", 2 unread\n");
    QCOMPARE(outcome.error, QString());
}

void MivoHostRosterTest::aFileThatIsNoExportIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("found");
    const QString malformed("what is no well-formed XML;");
    const QString cutOff("the end of the file;");
    const QString otherRoot("another root element;");
    QTest::newRow("empty") << QByteArray() << "line 1, column 1" << cutOff;
    QTest::newRow("blank") << QByteArray("\n  \n ") << "line 3, column 2" << cutOff;
    QTest::newRow("no XML") << QByteArray("hello") << "line 1, column 2" << malformed;
    QTest::newRow("no text") << QByteArray("\x7f"
                                           "ELF\0\1",
                                           6)
                             << "line 1, column 2" << malformed;
    QTest::newRow("another root") << QByteArray("<?xml version='1.0'?>\n<html/>")
                                  << "line 2, column 8" << otherRoot;
    QTest::newRow("another namespace")
        << QByteArray("<server-data xmlns='x'/>") << "line 1, column 25" << otherRoot;
    QTest::newRow("another element of the namespace")
        << QByteArray("<host xmlns='urn:xmpp:pie:0'/>") << "line 1, column 31" << otherRoot;
    QTest::newRow("a tag that does not fit")
        << exportOf("\n<item jid='bob@example.net'></group>") << "line 2, column 37" << malformed;
    QTest::newRow("cut off") << QByteArray(
        "<server-data xmlns='urn:xmpp:pie:0'>\n<host jid='example.org'>")
                             << "line 2, column 25" << cutOff;
    QTest::newRow("a second root") << exportOf("") + "<more/>"
                                   << "line 2, column 8" << malformed;
    QTest::newRow("an entity that nobody declares")
        << exportOf("\n<item name='&who;'/>") << "line 2, column 18" << malformed;
    QTest::newRow("entities that grow")
        << QByteArray("<!DOCTYPE a [<!ENTITY a 'ha'><!ENTITY b '&a;&a;'>\n]>") + exportOf("&b;")
        << "line 2, column 3"
        << "a document type declaration;";
    QTest::newRow("a foreign document type")
        << QByteArray("<!DOCTYPE a SYSTEM 'file:///etc/passwd'>") + exportOf("")
        << "line 1, column 41"
        << "a document type declaration;";
    QTest::newRow("an unknown encoding")
        << QByteArray("<?xml version='1.0' encoding='EBCDIC-X'?>") + exportOf("")
        << "line 1, column" << malformed;
}

void MivoHostRosterTest::aFileThatIsNoExportIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, position);
    QFETCH(QString, found);
    const Outcome outcome = rosterOf(bytes);
    const QString begin
        = "mivo-host roster: roster: roster failed: " + exportName() + ": " + position;
    QVERIFY2(outcome.error.startsWith(begin), qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(": found " + found), qPrintable(outcome.error));
    QVERIFY2(outcome.error.endsWith("; expected the element \"server-data\" of the namespace "
                                    "\"urn:xmpp:pie:0\"\n"),
             qPrintable(outcome.error));
    QCOMPARE(outcome.error.count('\n'), 1);
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.status, 1);
}

void MivoHostRosterTest::aFileThatCannotBeReadIsRefused()
{
    const QString fifo = folder.filePath("fifo");
    QCOMPARE(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString expected("; expected the element \"server-data\" of the namespace "
                           "\"urn:xmpp:pie:0\"\n");
    const QStringList names = {"/no/such/file.xml", folder.path(), fifo, "/dev/zero"};
    for (const QString& name : names) {
        const Outcome outcome = roster({plugin, name});
        const QString found = name == names.first()
            ? "found nothing that can be read (No such file or directory)"
            : "found no regular file";
        QCOMPARE(outcome.error,
                 "mivo-host roster: roster: roster failed: " + name + ": " + found + expected);
        QCOMPARE(outcome.out, QString());
        QCOMPARE(outcome.status, 1);
    }
}

void MivoHostRosterTest::theNameOfAnExportNeedNotBeUtf8()
{
    const QString name = write(exportOf("<item jid='bob@example.net'/><item/>"));
    const auto rosterUnder = [&](const QString& bytes) {
        return outcomeOf(
            "bash",
            {"-c",
             "cd \"$1\" && trap \"rm $'caf\\xe9.xml'\" EXIT && cp \"$2\" $'caf\\xe9.xml' && "
             "\"$3\" roster \"$4\" $'"
                 + bytes + "'",
             "bash", folder.path(), name, MIVO_HOST, plugin});
    };
    Outcome outcome = rosterUnder("caf\\xe9.xml");
    QCOMPARE(outcome.out, roster({plugin, name}).out);
    QCOMPARE(
        outcome.error,
        QString("mivo-host roster: caf\\xe9.xml: line 1, column 139: found an item without jid; "
                "expected one with an address such as romeo@example.org: skipped\n"));
    QCOMPARE(outcome.status, 0);
    outcome = rosterUnder("\\xe9");
    QCOMPARE(outcome.error,
             QString("mivo-host roster: \\xe9: cannot be read: No such file or directory\n"));
    QCOMPARE(outcome.status, 1);
}

void MivoHostRosterTest::everyEncodingOfXmlIsRead()
{
    const QString text = QString::fromUtf8("<?xml version='1.0' encoding='%1'?>")
        + QString::fromUtf8(exportOf("<item name='J\xc3\xb6rg' jid='bob@example.net'/>"));
    const QString expected = "group \"Without a group\": 1 entry, 0 online\n"
        + contactLine(QString::fromUtf8("J\xc3\xb6rg"), "bob@example.net", "none");
    QCOMPARE(rosterOf(text.arg("ISO-8859-1").toLatin1()).out, expected);
    QCOMPARE(rosterOf("\xef\xbb\xbf" + text.arg("UTF-8").toUtf8()).out, expected);
    const QString wide = QChar(0xfeff) + text.arg("UTF-16");
    QCOMPARE(
        rosterOf(QByteArray(reinterpret_cast<const char*>(wide.utf16()), int(wide.size()) * 2)).out,
        expected);
}

void MivoHostRosterTest::tenThousandItemsAreReadInLinearTime()
{
    // Everybody stands there twice, which is reported twice: once for each group.
    const auto exportOfTwice = [](int count) {
        QByteArray items;
        for (int i = 0; i < count; ++i)
            items += "<item jid='contact" + QByteArray::number(i)
                + "@example.net' name='Contact' subscription='both'><group>All</group>"
                  "<group>Others</group></item>\n";
        return exportOf(items + items);
    };
    const int count = 10000;
    const QString name = write(exportOfTwice(count));
    // Knowing every stack takes longer than the reading.
    qputenv("ASAN_OPTIONS", "detect_leaks=0");
    const Outcome outcome = roster({plugin, name});
    qunsetenv("ASAN_OPTIONS");
    QCOMPARE(outcome.status, 0);
    QVERIFY(outcome.out.startsWith("group \"All\": 10000 entries, 0 online\n"));
    QCOMPARE(outcome.out.count('\n'), 1 + count);
    QCOMPARE(outcome.error.count('\n'), 2 * count);

    if (!canCountInstructions())
        QSKIP("instructions are not counted in this build");
    const auto instructions = [&](int items) {
        return instructionsOfProgram(MIVO_HOST, {"roster", plugin, write(exportOfTwice(items))});
    };
    const qint64 none = instructions(0);
    const qint64 some = instructions(100) - none;
    const qint64 many = instructions(1000) - none;
    qInfo("100 items: %lld instructions, 1,000 items: %lld", static_cast<long long>(some),
          static_cast<long long>(many));
    QVERIFY(some > 0);
    QVERIFY(many < 12 * some);
}

void MivoHostRosterTest::usersWithOneContactInCommonTakeLinearTime()
{
    if (!canCountInstructions())
        QSKIP("instructions are not counted in this build");
    const auto instructions = [this](int users) {
        QByteArray all("<server-data xmlns='urn:xmpp:pie:0'><host jid='example.org'>");
        for (int i = 0; i < users; ++i)
            all += "<user name='user" + QByteArray::number(i)
                + "'><query xmlns='jabber:iq:roster'><item jid='bob@example.net'/></query></user>";
        return instructionsOfProgram(MIVO_HOST,
                                     {"roster", plugin, write(all + "</host></server-data>")});
    };
    const qint64 few = instructions(1000);
    const qint64 many = instructions(4000);
    QVERIFY2(few > 0 && many > few && many < 4.4 * few,
             qPrintable(QString("%1, %2 instructions").arg(few).arg(many)));
}

void MivoHostRosterTest::anItemWithManyGroupsTakesLinearTime()
{
    if (!canCountInstructions())
        QSKIP("instructions are not counted in this build");
    const auto instructions = [this](int count) {
        QByteArray groups;
        for (int i = 0; i < count; ++i)
            groups += "<group>group " + QByteArray::number(1000000 + i) + "</group>";
        return instructionsOfProgram(
            MIVO_HOST,
            {"roster", plugin,
             write(exportOf("<item jid='bob@example.net'>" + groups + "</item>"))});
    };
    const qint64 few = instructions(1000);
    const qint64 many = instructions(4000);
    QVERIFY2(few > 0 && many > few && many < 4.4 * few,
             qPrintable(QString("%1, %2 instructions").arg(few).arg(many)));
}

void MivoHostRosterTest::deepNestingIsSurvived()
{
    const int depth = 100000;
    const Outcome outcome
        = rosterOf(exportOf("<item jid='bob@example.net'>" + QByteArray("<x>").repeated(depth)
                            + QByteArray("</x>").repeated(depth) + "</item>"));
    QCOMPARE(outcome.error,
             QString("mivo-host roster: %1: line 1, column 138: found another element; expected a "
                     "group: skipped\n")
                 .arg(exportName()));
    QCOMPARE(outcome.out,
             "group \"Without a group\": 1 entry, 0 online\n"
                 + contactLine("bob@example.net", "bob@example.net", "none"));
}

void MivoHostRosterTest::theNextListTakesTheFormerApart()
{
    const QString name = write(exportOf("<item jid='bob@example.net' subscription='both'/>"));
    MivoHost host;
    QString error;
    MivoPlugin* const loaded = host.load(plugin, &error);
    QVERIFY2(loaded, qPrintable(error));
    QVERIFY2(host.start(&error), qPrintable(error));

    MivoBuddyGroup first = host.call(loaded, "roster", {MivoArg(name)}).at(0).toBuddy();
    const MivoBuddyContact bob = first.buddyAt(0);
    QCOMPARE(bob.getTypeId(), QString("example.org"));
    QCOMPARE(bob.getSubscription().getId(), QString("both"));
    QCOMPARE(int(bob.getPresence().getFlag()), int(MivoPresence::Offline));

    try {
        host.call(loaded, "roster", {MivoArg(QString("/no/such/file"))});
        QFAIL("a file that is not there was read");
    } catch (const MivoHostError&) {
        QCOMPARE(first.childCount(), 1);
    }
    const MivoBuddyGroup second = host.call(loaded, "roster", {MivoArg(name)}).at(0).toBuddy();
    QCOMPARE(first.childCount(), 0);
    QCOMPARE(second.childCount(), 1);
    QVERIFY(second.buddyAt(0) != bob);
    QCOMPARE(MivoBuddyContact(second.buddyAt(0)).getAccount(), bob.getAccount());
    QCOMPARE(bob.getAccount()->id(), QString("ann@example.org"));
    host.shutdown();
    QCOMPARE(second.childCount(), 0);
}

QTEST_GUILESS_MAIN(MivoHostRosterTest)
#include "tst_mivohost_roster.moc"
