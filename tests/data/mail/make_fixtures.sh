#!/usr/bin/env bash
# Makes the mail fixtures of the reader tests with real mail tools: Python's
# standard mailbox module and formail (package procmail). The files are
# checked in; run this only to make them again.
set -euo pipefail
cd "$(dirname "$0")"

/usr/bin/python3 - <<'PY'
import mailbox, email.message, email.utils, time
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

def message(sender, subject, body, status=None, day=1):
    m = email.message.EmailMessage()
    m["From"] = sender
    m["To"] = "tester@example.org"
    m["Subject"] = subject
    m["Date"] = email.utils.format_datetime(
        email.utils.datetime.datetime(2024, 3, day, 9, 30, tzinfo=email.utils.datetime.timezone.utc))
    m["Message-ID"] = "<%s.%d@example.net>" % (subject.replace(" ", "-").lower(), day)
    m.set_content(body)
    mb = mailbox.mboxMessage(m)
    mb.set_from(sender.split("<")[-1].rstrip(">"), time.gmtime(1709285400 + day * 86400))
    if status:
        mb.set_flags(status)
    return mb

def multipart(day):
    m = MIMEMultipart(boundary="=-=-= tavik fixture =-=-=")
    m["From"] = "Carol <carol@example.net>"
    m["To"] = "tester@example.org"
    m["Subject"] = "Report attached"
    m["Date"] = "Mon, 04 Mar 2024 10:00:00 +0000"
    m["Message-ID"] = "<report.%d@example.net>" % day
    m.attach(MIMEText("The report is attached.\n\nFrom the team,\nCarol\n"))
    m.attach(MIMEText("col1,col2\n1,2\n", "csv"))
    mb = mailbox.mboxMessage(m)
    mb.set_from("carol@example.net", time.gmtime(1709546400))
    return mb

def write(path, messages):
    import os
    if os.path.exists(path):
        os.remove(path)
    box = mailbox.mbox(path, create=True)
    for m in messages:
        box.add(m)
    box.flush()
    box.close()

first = [
    message("Alice <alice@example.net>", "Lunch on Friday", "Shall we meet at noon?\n", "RO", 1),
    message("Bob <bob@example.net>", "Quoting test",
            "A line that mbox writers must quote:\nFrom here on, it is body text.\nEnd.\n", None, 2),
    message("Dave <dave@example.net>", "Old news", "Seen but not read.\n", "O", 3),
    multipart(4),
]
write("python.mbox", first)
# The same mailbox after one more delivery.
write("python_grown.mbox", first + [message("Eve <eve@example.net>", "Late arrival", "Delivered later.\n", None, 5)])
PY

# formail writes each message of a digest as a mailbox message with its own
# "From " line, quoting "From " lines of the body.
rm -f formail.mbox
for n in 1 2 3; do
  printf 'From: Frank <frank@example.net>\nTo: tester@example.org\nSubject: Formail message %d\nDate: Tue, 0%d Apr 2024 08:00:00 +0000\nMessage-ID: <formail.%d@example.net>\n\nBody of message %d.\nFrom the mail tool, a line to quote.\n\n' \
    "$n" "$n" "$n" "$n" | sed "1i From frank@example.net  Tue Apr  $n 08:00:00 2024" | formail >>formail.mbox
done

# Files as the previous version wrote them: a line of four Ctrl-A characters
# and CR LF after every message it added or rewrote, "Status: R" or
# "Status: U" ending in CR LF, saved news without a "From " line.
A=$'\x01\x01\x01\x01'
# A folder of saved news; two separators with an empty line between them
# are one boundary.
{
  printf 'Path: news!here\nFrom: a@example.org\nNewsgroups: misc.test\nSubject: Saved one\nMessage-ID: <s1@here>\nStatus: R\r\n\nBody one.\n>From the desk of A.\n%s\r\n' "$A"
  printf 'Path: news!here\nFrom: B <b@example.org>\nNewsgroups: misc.test\nSubject: Saved two\nMessage-ID: <s2@here>\nStatus: U\r\n\nBody two.\n%s\r\n\r\n%s\r\n' "$A" "$A"
  printf 'Path: news!here\nFrom: c@example.org\nNewsgroups: misc.test\nSubject: Saved three\nMessage-ID: <s3@here>\nStatus: R\r\n\nBody three.\n%s\r\n' "$A"
} >old_folder.txt
# A mailbox the previous version purged, with one message delivered since.
{
  printf 'From alice@example.net Sat Mar  2 09:30:00 2024\nFrom: Alice <alice@example.net>\nSubject: Lunch\nStatus: R\r\n\nShall we meet at noon?\n\n%s\r\n' "$A"
  printf 'From bob@example.net Sun Mar  3 09:30:00 2024\nFrom: Bob <bob@example.net>\nSubject: Quoting test\nStatus: U\r\n\nA line to quote:\n>From here on, body text.\n\n%s\r\n' "$A"
  printf 'From dave@example.net Mon Mar  4 09:30:00 2024\nFrom: Dave <dave@example.net>\nSubject: Fresh\n\nJust delivered.\n\n'
} >old_mailbox.txt
# A folder that begins with a mail saved from the mailbox, then saved news.
{
  printf 'From alice@example.net Sat Mar  2 09:30:00 2024\nFrom: Alice <alice@example.net>\nSubject: Saved mail\nStatus: R\r\n\nHello.\n\n%s\r\n' "$A"
  printf 'Path: news!here\nFrom: b@example.org\nNewsgroups: misc.test\nSubject: Saved news\nMessage-ID: <s4@here>\nStatus: U\r\n\nNews body.\n%s\r\n' "$A"
} >old_saved_mail.txt
