#!/usr/bin/env python3
"""Writes the settings bundle's specifier resources.

The colour, size and interval choices repeat on many rows, so the rows are
listed here once and the property lists are made from them. Run from the
repository root; writes resources/DayvaneSettings/Dayvane.plist (the root
pane) and resources/DayvaneSettings/Appearance.plist (the appearance pane).

Every control stores its key in the preferences domain with the type the
lock-screen bundle reads: integers for counts and calendar units, reals for
seconds, sizes and transparencies, texts for colours and font names.
"""
import plistlib
from pathlib import Path

DOMAIN = "com.brindlework.Dayvane"
OUT = Path("resources/DayvaneSettings")

DAY = 86400
WEEK = 7 * DAY
MONTH = 30 * DAY  # what the lock screen counts as a month
INTERVALS = [
    (DAY, "1 Day"), (2 * DAY, "2 Days"), (3 * DAY, "3 Days"), (5 * DAY, "5 Days"),
    (WEEK, "1 Week"), (2 * WEEK, "2 Weeks"), (3 * WEEK, "3 Weeks"),
    (MONTH, "1 Month"), (2 * MONTH, "2 Months"), (3 * MONTH, "3 Months"),
    (6 * MONTH, "6 Months"), (365 * DAY, "1 Year"), (-1, "Unlimited"),
]
# What the locked screen shows of an event; private: CLASS PRIVATE or CONFIDENTIAL.
LOCK_SCREEN_DETAILS = [
    ("all", "Everything"), ("privateBusy", "Private Events as Busy"),
    ("privateHidden", "Hide Private Events"), ("allBusy", "Only Times"),
]
# Less than one entry means no cap.
ENTRY_CAPS = [(n, str(n)) for n in (1, 3, 5, 10, 15, 20, 25, 30, 40, 50, 75, 100)] + [(0, "Unlimited")]
COLORS = [
    ("255 255 255", "White"), ("192 192 192", "Light Gray"), ("128 128 128", "Gray"),
    ("64 64 64", "Dark Gray"), ("0 0 0", "Black"), ("255 0 0", "Red"), ("255 128 0", "Orange"),
    ("255 255 0", "Yellow"), ("0 192 0", "Green"), ("0 128 128", "Teal"), ("0 0 255", "Blue"),
    ("0 128 255", "Light Blue"), ("128 0 128", "Purple"), ("255 105 180", "Pink"), ("153 102 51", "Brown"),
]
FONT_SIZES = [10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 28]


def group(identifier, label=None):
    row = {"cell": "PSGroupCell", "id": identifier}
    if label:
        row["label"] = label
    return row


def bound(cell, key, label, default, **extra):
    return {"cell": cell, "id": key, "key": key, "label": label, "defaults": DOMAIN, "default": default, **extra}


def choice(key, label, default, choices, **extra):
    values = [value for value, _ in choices]
    assert default in values, (key, default)
    return bound("PSLinkListCell", key, label, default,
                 validValues=values, validTitles=[title for _, title in choices], **extra)


def color(key, label, default):
    return choice(key, label, default, COLORS)


def font(key, default):
    return bound("PSLinkCell", key, "Font", default, detail="FontListController", get="fontName:")


def font_size(key, default):
    return choice(key, "Font Size", float(default), [(float(size), str(size)) for size in FONT_SIZES])


def transparency(key):
    # The value is the background's opacity: 1.0 is opaque.
    return bound("PSSliderCell", key, "Background Opacity", 0.5, min=0.0, max=1.0)


def switch(key, label, identifier=None, **extra):
    row = bound("PSSwitchCell", key, label, True, **extra)
    if identifier:
        row["id"] = identifier
    return row


ROOT = {
    "title": "Dayvane",
    "items": [
        group("Upcoming", "Upcoming Events"),
        choice("maxTimeInterval", "Max Interval", float(WEEK),
               [(float(seconds), title) for seconds, title in INTERVALS],
               id="Max Interval", set="setMaxInterval:specifier:"),
        # Values and titles follow the interval; the pane sets them.
        bound("PSLinkListCell", "intervalStarts", "Interval Starts", 16, id="IntervalStarts"),
        choice("maxEntriesDisplayed", "Max Entries", 10, ENTRY_CAPS),
        switch("showCurrentEvent", "Current Events"),
        group("Separators", "Separators"),
        switch("showSeparators", "Date Separators", identifier="DateSeparators", set="showSeparators:specifier:"),
        color("separatorColor", "Separator Color", "255 255 255") | {"id": "SeparatorColor"},
        group("Privacy", "Privacy"),
        choice("lockScreenDetails", "Details on Lock Screen", "all", LOCK_SCREEN_DETAILS),
        group("Settings"),
        {"cell": "PSLinkCell", "id": "Calendars", "label": "Calendars", "detail": "CalendarController",
         "get": "calendarsValue:"},
        {"cell": "PSLinkCell", "id": "Appearance", "label": "Appearance", "detail": "AppearanceController"},
        group("version"),
        {"cell": "PSButtonCell", "id": "Donate", "label": "Donate", "action": "donateClicked:"},
    ],
}

APPEARANCE = {
    "title": "Appearance",
    "items": [
        group("Headers", "Day Headers"),
        color("headerBackgroundColor", "Background Color", "0 0 0"),
        transparency("headerBackgroundTransparency"),
        color("headerTextColor", "Text Color", "255 255 255"),
        # Today's header, not an event in progress: no "Current Color" name.
        color("headerCurrentColor", "Today Color", "0 0 255"),
        font("headerFont", "Helvetica-Bold"),
        font_size("headerFontSize", 17),
        group("Entries", "Event Rows"),
        color("entryBackgroundColor", "Background Color", "0 0 0"),
        transparency("entryBackgroundTransparency"),
        group("Titles", "Titles"),
        color("titleTextColor", "Text Color", "255 255 255"),
        color("titleCurrentColor", "Current Color", "0 0 255"),
        font("titleFont", "Helvetica-Bold"),
        font_size("titleFontSize", 17),
        group("Times", "Times"),
        color("timeTextColor", "Text Color", "255 255 255"),
        color("timeCurrentColor", "Current Color", "0 0 255"),
        font("timeFont", "Helvetica-Bold"),
        font_size("timeFontSize", 14),
        # The pane shows and hides every row after the switch with it.
        group("Location Appearance", "Locations"),
        switch("showLocations", "Show Locations", identifier="Locations", set="showLocations:specifier:"),
        color("locationTextColor", "Text Color", "255 255 255"),
        color("locationCurrentColor", "Current Color", "0 0 255"),
        font("locationFont", "Helvetica"),
        font_size("locationFontSize", 14),
    ],
}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, resource in (("Dayvane", ROOT), ("Appearance", APPEARANCE)):
        with open(OUT / f"{name}.plist", "wb") as file:
            plistlib.dump(resource, file, sort_keys=True)


if __name__ == "__main__":
    main()
