#!/usr/bin/python3
"""Builds spelling-words.txt: the words that strokes can write beyond the completion dictionary.

A stroke writes only words the program knows (taps write any letters), so swipe typing reads
from a longer list: the English words of SCOWL's "large" lists as Debian ships them, American
and British spellings together ("favour", "connexion", "Bluetooth", "liberality"), less the
words words.txt already holds (any case). Licence: SCOWL's own (see debian/copyright).

    mkdir /tmp/scowl && cd /tmp/scowl && apt-get download wamerican-large wbritish-large
    for f in *.deb; do dpkg-deb -x "$f" .; done
    src/completion/data/make_spelling_words.py usr/share/dict/american-english-large \\
        usr/share/dict/british-english-large > src/completion/data/spelling-words.txt

Output: one word a line, only A-Z, a-z and the apostrophe, at least two letters, sorted with
A-Z folded to a-z.
"""
import os
import re
import sys

WORD = re.compile(r"^[A-Za-z']+$")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'words.txt'), encoding='utf-8') as f:
        known = {line.split(' ', 1)[0].lower() for line in f if line.strip()}
    words = {}
    for path in sys.argv[1:]:
        with open(path, encoding='utf-8') as f:
            for line in f:
                word = line.strip()
                letters = sum(ch.isalpha() for ch in word)
                if not WORD.match(word) or letters < 2 or word.lower() in known:
                    continue
                # Of two spellings that differ only in case the small one stays ("polish").
                folded = word.lower()
                if folded not in words or word == folded:
                    words[folded] = word
    for folded in sorted(words):
        sys.stdout.write(words[folded] + '\n')


if __name__ == '__main__':
    main()
