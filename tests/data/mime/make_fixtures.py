#!/usr/bin/python3
"""Writes the MIME test messages of this folder with Python's email package.

Run from anywhere: python3 tests/data/mime/make_fixtures.py. The files are
checked in; run it again only to change them.
"""
import base64
import os
from email import policy
from email.message import EmailMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.mime.application import MIMEApplication
from email.header import Header

HERE = os.path.dirname(os.path.abspath(__file__))
POLICY = policy.SMTP.clone(linesep="\n")


def write(name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def news_headers(message, subject, ident):
    message["From"] = "Writer <writer@example.org>"
    message["Newsgroups"] = "misc.test"
    message["Subject"] = subject
    message["Message-ID"] = "<%s@example.org>" % ident


# A news article in Latin-1, quoted-printable, with an encoded subject.
qp = EmailMessage(policy=POLICY)
news_headers(qp, "Grüße aus Köln", "qp")
qp.set_content("Grüße aus Köln, café crème.\nZweite Zeile mit = Zeichen.\n",
               charset="iso-8859-1", cte="quoted-printable")
write("qp_latin1.eml", qp.as_bytes(policy=POLICY))

# A mail in UTF-8, base64, with a display name in encoded words.
b64 = EmailMessage(policy=POLICY)
b64["From"] = "Jörg Müller <joerg@example.org>"
b64["To"] = "reader@example.org"
b64["Subject"] = "café € 日本語"
b64["Message-ID"] = "<b64@example.org>"
b64.set_content("café €\n日本語のテキスト\nEmoji 😀 line\n", charset="utf-8", cte="base64")
write("base64_utf8.eml", b64.as_bytes(policy=POLICY))

# multipart/alternative: the plain part is shown, not the HTML one.
alternative = MIMEMultipart("alternative", boundary="alt-boundary")
news_headers(alternative, "Alternative", "alt")
alternative.attach(MIMEText("Plain version: naïve.\n", "plain", "utf-8"))
alternative.attach(MIMEText("<p>HTML version</p>", "html", "utf-8"))
write("alternative.eml", alternative.as_bytes(policy=POLICY))

# An HTML-only mail.
html = EmailMessage(policy=POLICY)
news_headers(html, "HTML only", "html")
html.set_content("<html><head><style>p {color: red}</style></head><body>"
                 "<p>Fish &amp; chips &lt;today&gt;</p><p>Price:&nbsp;5&#8364;</p>"
                 "<ul><li>one</li><li>two</li></ul></body></html>", subtype="html",
                 charset="utf-8", cte="quoted-printable")
write("html_only.eml", html.as_bytes(policy=POLICY))

# multipart/mixed: text and two attachments, one with a non-ASCII name.
mixed = MIMEMultipart("mixed", boundary="mixed-boundary")
news_headers(mixed, "Report attached", "mixed")
mixed.attach(MIMEText("See the attached report.\n", "plain", "us-ascii"))
pdf = MIMEApplication(bytes(range(256)) * 4, "pdf")
pdf.add_header("Content-Disposition", "attachment", filename="report.pdf")
mixed.attach(pdf)
png = MIMEApplication(b"\x89PNG\r\n\x1a\n" + b"\0" * 24, "octet-stream")
png.replace_header("Content-Type", "image/png")
png.add_header("Content-Disposition", "attachment", filename=("utf-8", "", "Übersicht.png"))
mixed.attach(png)
write("mixed_attachment.eml", mixed.as_bytes(policy=POLICY))

# A subject in two encoded words over a folded line; the second word
# begins with the blank that separates the words.
split = EmailMessage(policy=POLICY)
news_headers(split, "x", "split")
del split["Subject"]
write("split_subject.eml",
      split.as_bytes(policy=POLICY).replace(
          b"Message-ID",
          b"Subject: =?UTF-8?Q?Caf=C3=A9_und?=\n =?ISO-8859-1?Q?_s=FC=DFer?=\n"
          b" =?UTF-8?B?" + base64.b64encode(" Kuchen €".encode()) + b"?=\nMessage-ID", 1)
      + b"Body.\n")

# Broken MIME: a boundary that never comes, and an unknown charset.
write("broken_boundary.eml",
      "From: Writer <writer@example.org>\nNewsgroups: misc.test\nSubject: Broken\n"
      "Message-ID: <broken@example.org>\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"never-seen\"\n\n"
      "--other-boundary\nContent-Type: text/plain\n\nThe raw text is still shown.\n"
      "--other-boundary--\n")
write("unknown_charset.eml",
      b"From: Writer <writer@example.org>\nNewsgroups: misc.test\nSubject: Unknown\n"
      b"Message-ID: <unknown@example.org>\nMIME-Version: 1.0\n"
      b"Content-Type: text/plain; charset=x-no-such-charset\n"
      b"Content-Transfer-Encoding: 8bit\n\nCaf\xe9 in Latin-1.\n")

# No MIME at all: 8-bit text in Latin-1, and in UTF-8.
write("plain_latin1.eml",
      b"From: Writer <writer@example.org>\nNewsgroups: misc.test\nSubject: Caf\xe9\n"
      b"Message-ID: <latin1@example.org>\n\nCaf\xe9 cr\xe8me.\n")
write("plain_utf8.eml",
      "From: Writer <writer@example.org>\nNewsgroups: misc.test\nSubject: Café\n"
      "Message-ID: <utf8@example.org>\n\nCafé crème €.\n")
