#!/usr/bin/python3
"""Writes the program's device data files: the device list kddevfil.dat, the revision compatibility table
kdrevcmp.dat and one settings-table file per product (product ID + ".dat"), into data/config/dat files/ or into the
folder given with --out.

The files are comma-separated Latin-1 text with CR LF line endings. Lines containing "//" are remarks; a line ending
in a backslash continues on the next line. Every field holds at least one character (an empty value is written as a
single blank), and only the last field of a row may contain the separator, so no label or value here has a comma.

Output is deterministic: running the script twice gives the same bytes. After writing, every file is read back with
an independent reader that follows the file rules and checked against the rows it was made from and against the
limits of the configuration pages (30 pages, 30 groups per page, 30 options per radio group).
"""

import argparse
import os
import re
import sys

DEVICE_LIST = "kddevfil.dat"
COMPATIBILITY = "kdrevcmp.dat"
COMPATIBILITY_COLUMNS = ["Kind", "Base Number", "Other"]
DEVICE_COLUMNS = ["DeviceID", "Product Name", "Base Number", "Runtime Class", "Use Cts", "Linear", "Visible",
                  "ProdID"]
TAB_COLUMNS = ["Command", "Node", "Control", "Type", "Group", "Min", "Max", "Default", "Group List", "Secured",
               "Same All Tables", "Help ID"]
# Columns whose values lose every inner white-space character when read.
SQUEEZED_COLUMNS = (0, 3, 9, 10)
EOL = "\r\n"
MAX_LINE = 110

CONTROL_TYPES = ("CHECK", "RADIO1", "RADIO2", "COMBOBOX", "EDIT", "EDIT_READONLY", "BLOCK", "BLOCK_STRING",
                 "COMMAND", "MSGCMD", "DEFCMD", "UNUSED")
LIST_TYPES = ("RADIO1", "RADIO2", "COMBOBOX")
BUTTON_TYPES = ("COMMAND", "MSGCMD", "DEFCMD")

BAUD_RATES = ["300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"]
PARITY_NAMES = {"N": "No", "E": "Even", "O": "Odd", "S": "Space", "M": "Mark"}
# Word-format codes 0 to 14 of the 232WRD setting: parity, data bits, stop bits.
WORD_FORMATS = ["N71", "N72", "N81", "E71", "E72", "E81", "O71", "O72", "O81", "S71", "S72", "S81", "M71", "M72",
                "M81"]
# Terminal interfaces; the position of a name is its three-digit terminal number in data formats.
TERMINALS = ["Any Terminal", "RS-232 Serial Port", "USB Serial Emulation", "USB Keyboard (PC)", "USB Keyboard (Mac)",
             "USB HID Point of Sale", "PS/2 Keyboard Wedge", "AT Keyboard Wedge", "Laptop Direct Connect",
             "Wand Emulation", "Serial Wedge", "Retail POS Port A", "Retail POS Port B", "Auxiliary Serial Port",
             "Keyboard Emulation"]
KEYBOARD_COUNTRIES = ["United States", "Belgium", "Brazil", "Canada (French)", "Czech Republic", "Denmark",
                      "Finland (Sweden)", "France", "Germany", "Greece", "Hungary", "Italy", "Japan", "Netherlands",
                      "Norway", "Poland", "Portugal", "Spain", "Switzerland (German)", "United Kingdom"]

# Mnemonics whose characters 3 to 5 mark a symbology enable; the model builds its symbology list from these.
SYMBOLOGY_ENABLES = {
    "CBRENA", "C39ENA", "R25ENA", "A25ENA", "I25ENA", "X25ENA", "C93ENA", "128ENA", "C11ENA", "MSIENA", "PLSENA",
    "PDFENA", "QRCENA", "IDMENA", "MAXENA", "AZTENA", "VERENA", "NETENA", "BPOENA", "CANENA", "ZEDENA", "MPDENA",
    "412ENA", "JAPENA", "RSSENA", "RSLENA", "RSEENA", "COMENA", "PLNENA", "POSENA", "CPCENA", "TELENA", "KPCENA",
    "CBFENA", "TRIENA", "16KENA", "C32ENA", "T39ENA", "KIXENA", "AUSENA", "C39B32", "EANEMU", "OCRENA", "C49ENA",
    "UPAENA", "UPEEN0", "UPEEN1", "E13ENA", "EA8ENA", "UE0ENA", "UE1ENA",
}


class Row:
    __slots__ = ("cmd", "node", "control", "type", "group", "lo", "hi", "default", "options", "secured", "same",
                 "help")

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields[name])

    def values(self):
        return [self.cmd, self.node, self.control, self.type, self.group, str(self.lo), str(self.hi), self.default,
                "|".join(self.options), self.secured, self.same, self.help]


class Page:
    """Rows of one configuration page (one node of the tree)."""

    def __init__(self, table, node, same="N"):
        self.table = table
        self.node = node
        self.same = same
        slug = re.sub(r"[^a-z0-9]+", "_", node.split(".")[-1].lower()).strip("_")
        self.help = "configure_%s.htm" % slug

    def add(self, cmd, control, type_, group="None", lo=0, hi=0, default="", options=(), secured="N", same=None):
        self.table.rows.append(Row(cmd=cmd, node=self.node, control=control, type=type_, group=group, lo=lo, hi=hi,
                                   default=default, options=list(options), secured=secured,
                                   same=same if same is not None else self.same, help=self.help))
        return self

    def check(self, cmd, control, default, group="None", **kw):
        return self.add(cmd, control, "CHECK", group, 0, 1, str(default), **kw)

    def radio(self, cmd, control, labels, default, two_columns=False, lo=None, hi=None, **kw):
        # List settings keep their default as the label the page shows.
        lo = 0 if lo is None else lo
        hi = len(labels) - 1 if hi is None else hi
        return self.add(cmd, control, "RADIO2" if two_columns else "RADIO1", "None", lo, hi, default, labels, **kw)

    def combo(self, cmd, control, labels, default, group="None", **kw):
        return self.add(cmd, control, "COMBOBOX", group, 0, len(labels) - 1, default, labels, **kw)

    def edit(self, cmd, control, lo, hi, default, group="None", **kw):
        return self.add(cmd, control, "EDIT", group, lo, hi, str(default), **kw)

    def readonly(self, cmd, control, default, group="None", **kw):
        return self.add(cmd, control, "EDIT_READONLY", group, 0, 0, default, **kw)

    def block(self, cmd, control, default, group="None", **kw):
        return self.add(cmd, control, "BLOCK", group, 0, 0, default, **kw)

    def block_string(self, cmd, control, default, group="None", **kw):
        return self.add(cmd, control, "BLOCK_STRING", group, 0, 0, default, **kw)

    def command(self, cmd, control, group="None", **kw):
        return self.add(cmd, control, "COMMAND", group, **kw)

    def message(self, cmd, control, group="None", **kw):
        return self.add(cmd, control, "MSGCMD", group, **kw)

    def defaults(self, cmd, control, group="None", **kw):
        return self.add(cmd, control, "DEFCMD", group, **kw)

    def unused(self, cmd, control, lo=0, hi=0, default="", options=(), **kw):
        return self.add(cmd, control, "UNUSED", "None", lo, hi, str(default), options, **kw)

    def length(self, prefix, lo, hi, default_min, default_max, group="Message Length"):
        self.edit(prefix + "LMN", "Minimum Length", lo, hi, default_min, group)
        return self.edit(prefix + "LMX", "Maximum Length", lo, hi, default_max, group)


class Product:
    """One device-list row and, with `build`, its settings table."""

    def __init__(self, device_id, name, base, runtime_class, use_cts, linear, visible, prod_id, build=None,
                 **flavour):
        self.device_id = device_id
        self.name = name
        self.base = base
        self.runtime_class = runtime_class
        self.use_cts = use_cts
        self.linear = linear
        self.visible = visible
        self.prod_id = prod_id
        self.build = build
        self.flavour = flavour
        self.rows = []

    def page(self, node, same="N"):
        return Page(self, node, same)

    def has(self, key):
        return bool(self.flavour.get(key))


# ---------------------------------------------------------------------------------------------------------------------
# Pages shared by the products. `p.flavour` tells each block which variant the product has.
# ---------------------------------------------------------------------------------------------------------------------

def word_label(code):
    parity, data, stop = code[0], code[1], code[2]
    return "%s Parity - %s Data Bits - %s Stop Bit%s" % (PARITY_NAMES[parity], data, stop, "s" if stop == "2" else "")


def communication(p):
    pg = p.page("Configure.Communication", same="Y")
    line = p.flavour["line"]
    default_baud = p.flavour.get("baud", "9600")
    if line in ("code", "code+parts"):
        pg.radio("232BAD", "Baud Rate", BAUD_RATES, default_baud, two_columns=True)
    else:
        pg.combo("232BDR", "Baud Rate", BAUD_RATES, default_baud, group="Line Settings")
    if line in ("code", "rate+word"):
        pg.combo("232WRD", "Word Format", [word_label(c) for c in WORD_FORMATS], word_label("N81"),
                 group="Line Settings")
    else:
        pg.combo("232PAR", "Parity", ["None", "Even", "Odd", "Mark", "Space"], "None", group="Line Settings")
        # Data and stop bits are sent as the numbers themselves, so the labels stand at those positions.
        pg.radio("232LEN", "Data Bits", ["N/A"] * 7 + ["7 Data Bits", "8 Data Bits"], "8 Data Bits", lo=7, hi=8)
        pg.radio("232STP", "Stop Bits", ["N/A", "1 Stop Bit", "2 Stop Bits"], "1 Stop Bit", lo=1, hi=2)
    pg.combo("TERMID", "Terminal Interface", TERMINALS, "RS-232 Serial Port", group="Interface", secured="Y")
    pg.edit("232RXT", "Receiver Time-Out (s)", 0, 300, 0, group="Interface")
    pg.radio("232CTS", "RTS/CTS Handshaking",
             ["Off", "Flow Control - No Time-Out", "Two-Direction Flow Control", "Flow Control with Time-Out"],
             "Off")
    pg.edit("232CTO", "CTS Time-Out (ms)", 20, 5100, 20, group="Handshaking")
    pg.check("232XON", "XON/XOFF", 0, group="Handshaking")
    pg.check("232ACK", "ACK/NAK Mode", 0, group="Handshaking")
    pg.edit("232AKT", "ACK/NAK Time-Out (ms)", 0, 65000, 5100, group="Handshaking")
    pg.edit("232RTY", "ACK/NAK Retries", 0, 255, 3, group="Handshaking")
    pg.check("232LCK", "Lock Line Settings", 0, group="Handshaking", secured="S")
    pg.check("232HAK", "Host Acknowledgment", 0, group="Host")
    pg.edit("232HAT", "Host Acknowledgment Time-Out (ms)", 0, 9999, 500, group="Host")
    pg.check("232BEL", "Beep on BEL Character", 0, group="Host")
    pg.defaults("232DFT", "Default Communication Settings", secured="Y")


def keyboard(p):
    pg = p.page("Configure.Keyboard")
    pg.radio("KBDCTY", "Keyboard Country", KEYBOARD_COUNTRIES, "United States", two_columns=True)
    pg.radio("KBDCAP", "Caps Lock", ["Off", "On", "Automatic"], "Off")
    pg.check("KBDNUM", "Numeric Keypad", 0, group="Keyboard Modifiers")
    pg.check("KBDALT", "Alt Mode", 0, group="Keyboard Modifiers")
    pg.check("KBDCTL", "Control + ASCII", 0, group="Keyboard Modifiers")
    pg.check("KBDTRN", "Turbo Mode", 0, group="Keyboard Modifiers")
    pg.edit("KBDDLY", "Keystroke Delay (ms)", 0, 50, 0, group="Keyboard Timing")
    pg.edit("KBDHLD", "Keystroke Hold (ms)", 0, 50, 0, group="Keyboard Timing")
    pg.check("KBDFNC", "Function Code Transmit", 1, group="Control Characters")
    pg.check("KBDAUT", "Automatic Direct Connect", 0, group="Control Characters")
    pg.radio("KBDCTC", "Control Character Output", ["Control + Key", "Function Key Mapping", "Suppress"],
             "Control + Key")
    pg.combo("KBDCDP", "Character Encoding", ["Western European", "Central European", "Cyrillic", "Greek",
                                              "Turkish", "Baltic"], "Western European", group="Encoding")
    pg.defaults("KBDDFT", "Default Keyboard Settings")


def wand(p):
    pg = p.page("Configure.Wand Emulation")
    pg.radio("WNDSPD", "Transmission Rate", ["10 in/s", "25 in/s", "40 in/s", "80 in/s", "120 in/s"], "25 in/s")
    pg.radio("WNDPOL", "Output Polarity", ["Black High", "White High"], "Black High")
    pg.radio("WNDIDL", "Idle State", ["Black", "White"], "White")
    pg.check("WNDBLK", "Send in Blocks", 0, group="Blocks")
    pg.edit("WNDBSZ", "Block Size (characters)", 1, 40, 20, group="Blocks")
    pg.edit("WNDDLY", "Delay Between Blocks (ms)", 0, 1000, 50, group="Blocks")
    pg.radio("WNDOUT", "Output Symbology", ["Same as Scanned", "Code 39 Full ASCII", "Code 128"],
             "Same as Scanned")
    pg.check("WNDNOI", "Noise Suppression", 1, group="Signal")
    pg.defaults("WNDDFT", "Default Wand Emulation Settings")


def beeper(p):
    pg = p.page("Configure.Beeper and LED")
    pg.check("BEPGRD", "Beep on Good Read", 1, group="Good Read")
    pg.edit("BEPCNT", "Number of Beeps", 1, 9, 1, group="Good Read")
    pg.check("BEPPWR", "Power-Up Beep", 1, group="Good Read")
    pg.radio("BEPVOL", "Beeper Volume", ["Off", "Low", "Medium", "High"], "High")
    pg.radio("BEPPTC", "Beeper Pitch", ["Low (1600 Hz)", "Medium (2800 Hz)", "High (4100 Hz)"], "Medium (2800 Hz)")
    pg.radio("BEPDUR", "Beep Duration", ["Short", "Normal", "Long"], "Normal")
    pg.edit("BEPERP", "Error Tone Pitch (Hz)", 200, 9000, 4200, group="Error Tone")
    pg.edit("BEPERC", "Number of Error Beeps", 1, 9, 1, group="Error Tone")
    pg.check("LEDGRD", "Good Read LED", 1, group="LED")
    pg.edit("LEDDUR", "LED Duration (ms)", 0, 2500, 250, group="LED")
    pg.check("LEDPWR", "Power-Up LED Flash", 1, group="LED")
    pg.radio("LEDCLR", "Good Read LED Colour", ["Green", "Blue", "White"], "Green")
    pg.check("BEPNRD", "Beep on No Read", 0, group="Other Tones")
    pg.check("BEPSER", "Beep on Serial Command", 1, group="Other Tones")
    pg.defaults("BEPDFT", "Default Beeper Settings")
    pg.unused("MNUBEP", "Menu Command Beep", 0, 1, 1)


def trigger(p):
    pg = p.page("Configure.Trigger")
    if p.has("imager"):
        # Mode 5 is the snapshot hold the imaging commands set for themselves; it is not offered.
        pg.radio("TRGMOD", "Trigger Mode", ["Manual Trigger", "Serial Trigger", "Presentation Mode",
                                            "Streaming Presentation", "Automatic Trigger", "N/A"], "Manual Trigger",
                 two_columns=True)
    else:
        pg.radio("TRGMOD", "Trigger Mode", ["Manual Trigger", "Serial Trigger", "Presentation Mode",
                                            "Automatic Trigger"], "Manual Trigger")
    pg.edit("TRGSTO", "Read Time-Out (ms)", 0, 300000, 30000, group="Serial Trigger")
    if p.has("older"):
        pg.check("TRGSER", "Trigger by Characters", 0, group="Serial Trigger")
    pg.edit("TRG_ON", "Activation Character", 0, 255, 22, group="Serial Trigger")
    pg.edit("TRGOFF", "Deactivation Character", 0, 255, 20, group="Serial Trigger")
    pg.edit("TRGRRD", "Reread Delay (ms)", 0, 5000, 750, group="Reread")
    pg.check("TRGVER", "Verify Decode Twice", 0, group="Reread")
    pg.edit("TRGPTO", "Presentation Time-Out (ms)", 0, 300000, 5000, group="Presentation")
    pg.radio("TRGPSN", "Presentation Sensitivity", ["Low", "Medium", "High"], "Medium")
    pg.check("TRGCLK", "Trigger Click", 0, group="Trigger Options")
    pg.check("TRGGRO", "Good Read Ends Scanning", 1, group="Trigger Options")
    pg.defaults("TRGDFT", "Default Trigger Settings")


def scanning(p):
    pg = p.page("Configure.Scanning")
    pg.edit("LSRTMO", "Laser On Time (s)", 1, 10, 3, group="Laser")
    pg.check("LSRAIM", "Aiming Dot", 1, group="Laser")
    pg.edit("LSRAIT", "Aiming Dot Time (ms)", 0, 4000, 200, group="Laser")
    pg.check("LSRMOT", "Motion Detection", 1, group="Laser")
    pg.check("LSRSTD", "Stand Detection", 0, group="Laser")
    pg.radio("LSRANG", "Scan Angle", ["Wide", "Medium", "Narrow"], "Wide")
    pg.radio("LSRPWR", "Laser Power", ["Normal", "Reduced"], "Normal")
    pg.radio("LSRIDL", "Idle Laser", ["Off", "Blinking", "Dimmed"], "Off")
    pg.radio("LSRSNS", "Object Sensor Range", ["Short", "Medium", "Long"], "Medium")
    pg.edit("LSRAST", "Automatic Standby (s)", 0, 3600, 300, group="Standby")
    pg.radio("LSRRED", "Scan Redundancy", ["None", "One Extra Scan", "Two Extra Scans", "Three Extra Scans"],
             "None")
    pg.radio("LSRSPD", "Scan Rate", ["Normal (100 scans/s)", "Fast (200 scans/s)"], "Normal (100 scans/s)")
    pg.radio("LSRVOT", "Decode Voting", ["Off", "Two of Three Scans", "Three of Five Scans"], "Off")
    pg.defaults("LSRDFT", "Default Scanning Settings")
    sequence(pg)


def usb(p):
    pg = p.page("Configure.USB", same="Y")
    pg.edit("USBKDL", "USB Keystroke Delay (ms)", 0, 50, 0, group="USB Keyboard")
    pg.check("USBCAP", "Caps Lock Override", 0, group="USB Keyboard")
    pg.check("USBUNK", "Ignore Unknown Characters", 1, group="USB Keyboard")
    pg.check("USBKPD", "Emulate Keypad", 0, group="USB Keyboard")
    pg.check("USBQKP", "Quick Keypad Emulation", 1, group="USB Keyboard")
    pg.check("USBFKM", "Function Key Mapping", 0, group="USB Keyboard")
    pg.edit("USBPOL", "Polling Interval (ms)", 1, 9, 3, group="USB Timing")
    pg.check("USBFST", "Fast HID", 1, group="USB Timing")
    pg.radio("USBCDC", "Serial Emulation Driver", ["Standard CDC", "Vendor Driver"], "Standard CDC")
    pg.radio("USBHRS", "HID Point of Sale Report Size", ["64 Bytes", "256 Bytes"], "64 Bytes")
    pg.check("USBSUS", "Allow Remote Wake-Up", 0, group="Power")
    pg.defaults("USBDFT", "Default USB Settings")


def retail_pos(p):
    pg = p.page("Configure.Retail POS", same="Y")
    pg.radio("RPSPRT", "Retail POS Port", ["Port A", "Port B"], "Port A")
    pg.check("RPSCNV", "Convert Unknown Codes to Code 39", 0, group="Host Options")
    pg.check("RPSNTB", "Beep on Non-Transmission", 1, group="Host Options")
    pg.check("RPSCKX", "Transmit Check Digits", 1, group="Host Options")
    pg.check("RPSDIS", "Obey Host Disable Command", 1, group="Host Options")
    pg.edit("RPSRTY", "Transmit Retries", 0, 9, 3, group="Host Timing")
    pg.edit("RPSTMO", "Host Response Time-Out (ms)", 100, 5000, 1000, group="Host Timing")
    pg.defaults("RPSDFT", "Default Retail POS Settings")


def sequence(pg):
    pg.radio("SEQ_EN", "Sequence Mode", ["Off", "On", "Required"], "Off")
    pg.block("SEQBLK", "Sequence Block", "999999", group="Sequence")
    pg.edit("SEQTMO", "Sequence Time-Out (ms)", 0, 60000, 2000, group="Sequence")
    pg.defaults("SEQDFT", "Default Sequence Settings")


def imaging(p):
    pg = p.page("Configure.Imaging")
    pg.combo("SCNLED", "Illumination Intensity", ["High", "Medium", "Low"], "High", group="Illumination")
    pg.radio("ILLMOD", "Illumination", ["On During Exposure", "Always On", "Off"], "On During Exposure")
    pg.radio("AIMMOD", "Aimer Mode", ["Off", "Interlaced", "Concurrent"], "Interlaced")
    pg.edit("AIMDLY", "Aimer Delay (ms)", 0, 4000, 0, group="Aimer")
    pg.check("AIMCTR", "Centre Dot Only", 0, group="Aimer")
    pg.radio("EXPMOD", "Exposure Mode", ["Automatic", "Fixed", "Motion Tolerant"], "Automatic")
    pg.edit("EXPFIX", "Fixed Exposure (\u00b5s)", 100, 20000, p.flavour.get("exposure", 3000), group="Exposure")
    pg.edit("EXPTGT", "Target White Level", 1, 255, 125, group="Exposure")
    pg.edit("EXPTOL", "Target Tolerance", 1, 50, 25, group="Exposure")
    pg.radio("EXPGAN", "Gain", ["1x", "2x", "4x", "8x"], "1x")
    pg.defaults("EXPDFT", "Default Exposure Settings")
    if p.has("newer"):
        pg.edit("EXPFRM", "Frame Rate (frames/s)", 1, 60, 30, group="Exposure")
        pg.radio("CAMROT", "Image Orientation", ["0\u00b0", "90\u00b0", "180\u00b0", "270\u00b0"], "0\u00b0")
        pg.check("CAMMIR", "Mirror Image", 0, group="Camera")
        pg.check("CAMFLP", "Flip Image", 0, group="Camera")
        pg.edit("SNPJQF", "JPEG Quality", 1, 100, 50, group="Snapshot")
        pg.check("SNPLED", "Illumination During Snapshot", 1, group="Snapshot")
        pg.check("SNPAIM", "Aimer During Snapshot", 0, group="Snapshot")
        pg.radio("SNPSUB", "Snapshot Subsampling", ["Every Pixel", "Every Second Pixel", "Every Fourth Pixel"],
                 "Every Pixel")
        pg.defaults("CAMDFT", "Default Camera Settings")


def decoding(p):
    pg = p.page("Configure.Decoding")
    top, bottom = p.flavour.get("window", (40, 60))
    pg.check("DECWIN", "Decode Window Only", 0, group="Decode Window")
    pg.edit("DECTOP", "Top (%)", 0, 100, top, group="Decode Window")
    pg.edit("DECBOT", "Bottom (%)", 0, 100, bottom, group="Decode Window")
    pg.edit("DECLFT", "Left (%)", 0, 100, top, group="Decode Window")
    pg.edit("DECRGT", "Right (%)", 0, 100, bottom, group="Decode Window")
    pg.check("DECMIR", "Read Mirrored Codes", 0, group="Options")
    pg.check("DECMUL", "Read Multiple Codes", 0, group="Options")
    pg.edit("DECMXN", "Codes per Read", 1, 10, 1, group="Options")
    pg.edit("DECTMO", "Decode Time Limit (ms)", 50, 2000, 300, group="Options")
    pg.radio("DECNEG", "Inverse Codes", ["Normal Only", "Inverse Only", "Normal and Inverse"], "Normal Only")
    pg.radio("LINPRI", "Linear Decode Priority", ["Balanced", "Favour Linear", "Favour 2D", "Linear Only"],
             "Balanced")
    pg.defaults("DECDFT", "Default Decoding Settings")
    sequence(pg)


def power(p):
    pg = p.page("Configure.Power", same="Y")
    pg.edit("PWRSLP", "Sleep Time-Out (s)", 0, 3600, 60, group="Power Saving")
    pg.check("PWRLOW", "Low Power Mode", 0, group="Power Saving")
    pg.edit("PWRAUT", "Automatic Power-Down (min)", 0, 240, 0, group="Power Saving")
    pg.check("PWRWAK", "Wake on Serial Activity", 1, group="Power Saving")
    pg.check("PWRMEN", "Send Power-Up Message", 0, group="Power-Up Message")
    pg.block_string("PWRMSG", "Power-Up Message", "READY", group="Power-Up Message")
    if p.has("cordless"):
        pg.check("BATLOW", "Low Battery Warning", 1, group="Battery")
        pg.radio("BATCHG", "Charge Rate", ["Slow", "Fast"], "Fast")
    pg.command("PWRNOW", "Sleep Now")
    pg.defaults("PWRDFT", "Default Power Settings")


def data_format(p):
    pg = p.page("Configure.Data Format")
    pg.edit("DLYCHR", "Intercharacter Delay (ms x 5)", 0, 99, 0, group="Delays")
    pg.edit("DLYFNC", "Interfunction Delay (ms x 5)", 0, 99, 0, group="Delays")
    pg.edit("DLYMSG", "Intermessage Delay (ms x 5)", 0, 99, 0, group="Delays")
    pg.edit("DLYCAC", "Delay After Character (code)", 0, 255, 0, group="Delays")
    pg.edit("DLYCAL", "Character-Activated Delay (ms x 5)", 0, 99, 0, group="Delays")
    pg.radio("CASCNV", "Case Conversion", ["No Conversion", "Upper Case", "Lower Case"], "No Conversion")
    pg.check("DFMBEP", "Data Format Non-Match Error Tone", 1, group="Data Format")
    pg.radio("DFMALT", "Active Data Format", ["Primary", "Alternate 1", "Alternate 2", "Alternate 3"], "Primary")
    pg.check("DFMNRD", "Transmit No Read Message", 0, group="No Read")
    pg.block_string("DFMNRM", "No Read Message", "NR", group="No Read")
    pg.defaults("DFMDFT", "Default Data Format Settings")
    # Edited in the data-formatter window, not on the page.
    pg.unused("PRE_EN", "Prefix", 0, 2, 1)
    pg.unused("SUF_EN", "Suffix", 0, 2, 1)
    pg.unused("CODIDX", "Code ID", 0, 1, 0)
    pg.unused("AIMIDX", "AIM ID", 0, 1, 0)
    pg.unused("DFM_EN", "Data Format", 0, 2, 0)
    pg.unused("DFMRQD", "Data Format Required", 0, 1, 0)
    pg.unused("PREBK2", "Prefix Block", 0, 200, "")
    pg.unused("SUFBK2", "Suffix Block", 0, 200, p.flavour.get("suffix", "990d"))
    pg.unused("DFMBK3", "Data Format Block", 0, 500, "0000999999F10d")
    if p.has("aux"):
        pg.unused("AXP_EN", "Auxiliary Prefix", 0, 2, 0)
        pg.unused("AXS_EN", "Auxiliary Suffix", 0, 2, 1)
        pg.unused("AXD_EN", "Auxiliary Data Format", 0, 2, 0)
        pg.unused("AXPBK2", "Auxiliary Prefix Block", 0, 200, "")
        pg.unused("AXSBK2", "Auxiliary Suffix Block", 0, 200, "990d0a")
        pg.unused("AXDBK3", "Auxiliary Data Format Block", 0, 500, "")
    if p.has("newer"):
        pg.unused("CIDNEW", "Extended Code IDs", 0, 1, 1)
    pg.unused("TERMID", "Terminal Names", 0, len(TERMINALS) - 1, 1, TERMINALS)


def utilities(p):
    pg = p.page("Configure.Utilities", same="Y")
    reset = "Reset Current Group Table" if p.has("cordless") else "Reset to Factory Defaults"
    pg.defaults("DEFALT", reset, secured="Y")
    if p.has("newer"):
        pg.defaults("PAPDFT", "Reset All Tables to Defaults", secured="Y")
        pg.command("DEFCUS", "Load Custom Defaults", secured="Y")
    for cmd, interface in (("PAP232", "RS-232 Serial Port"), ("PAPUSK", "USB Keyboard (PC)"),
                           ("PAPUSM", "USB Keyboard (Mac)"), ("PAPUSE", "USB Serial Emulation"),
                           ("PAPHID", "USB HID Point of Sale"), ("PAPPS2", "PS/2 Keyboard Wedge"),
                           ("PAPLDC", "Laptop Direct Connect"), ("PAPRPA", "Retail POS Port A")):
        pg.command(cmd, interface, group="Plug and Play", secured="Y")
    pg.message("REV_KD", "Firmware Part Number", group="Device Information")
    pg.message("REV_SW", "Software Revision", group="Device Information")
    pg.readonly("DEVSER", "Serial Number", "0000000000", group="Device Information")
    pg.readonly("DEVMFD", "Manufacture Date", "2026-01-01", group="Device Information")
    pg.readonly("DEVCNT", "Good Reads", "0", group="Device Information")


def cordless(p):
    pg = p.page("Configure.Cordless System", same="Y")
    pg.radio("CDLMOD", "Link Mode", ["Single Scanner", "Multiple Scanners", "Shared Scanner"], "Single Scanner")
    pg.edit("CDLCHN", "Radio Channel (0 = automatic)", 0, 15, 0, group="Radio")
    pg.radio("CDLPWR", "Radio Power", ["Low", "Medium", "High"], "High")
    pg.radio("CDLORA", "Out-of-Range Alarm", ["Off", "Scanner Only", "Base Only", "Scanner and Base"], "Off")
    pg.edit("CDLORT", "Alarm Duration (s)", 0, 3000, 10, group="Out of Range")
    pg.check("CDLPAG", "Paging Button", 1, group="Base Station")
    pg.check("CDLBEP", "Base Station Beeper", 1, group="Base Station")
    pg.block_string("CDLNAM", "Base Station Name", "BASE-1", group="Base Station")
    pg.radio("CDLBAT", "Batch Mode", ["Off", "Automatic", "Manual"], "Off")
    pg.edit("CDLBTQ", "Batch Quantity", 0, 9999, 0, group="Batch")
    pg.message("LSTSCN", "List Linked Scanners", group="Scanners")
    pg.command("CDLUNL", "Unlink All Scanners", group="Scanners", secured="Y")
    pg.defaults("CDLDFT", "Default Cordless Settings", secured="Y")


def factory(p):
    # Device settings the program keeps but never shows: this node gets no page.
    pg = p.page("Configure.Factory", same="Y")
    pg.unused("ASYSTA", "Asynchronous Status", 0, 1, 0)
    pg.check("FACTST", "Factory Test Mode", 0, secured="S")
    pg.edit("FACCAL", "Calibration Offset", 0, 255, 128, secured="S")
    if p.has("newer"):
        pg.unused("DDCPRV", "Custom Default Permission", 0, 1, 0)
        pg.unused("VANCMD", "Platform Command Set", 0, 1, 1)
        pg.unused("MNUUPD", "Menu Update Notification", 0, 1, 1)


# ---------------------------------------------------------------------------------------------------------------------
# Symbologies.
# ---------------------------------------------------------------------------------------------------------------------

CHECK_CHAR = ["No Check Character", "Validate - Do Not Transmit", "Validate and Transmit"]
LINEAR = "Configure.Symbologies.Linear."
TWO_D = "Configure.Symbologies."


def addenda(pg, prefix, number_system=False):
    pg.check(prefix + "CKX", "Transmit Check Digit", 1, group="Options")
    if number_system:
        pg.check(prefix + "NSX", "Transmit Number System", 1, group="Options")
    pg.check(prefix + "AD2", "2 Digit Addenda", 0, group="Addenda")
    pg.check(prefix + "AD5", "5 Digit Addenda", 0, group="Addenda")
    pg.check(prefix + "ARQ", "Addenda Required", 0, group="Addenda")
    pg.check(prefix + "ASP", "Addenda Separator", 1, group="Addenda")
    pg.edit(prefix + "ADR", "Addenda Redundancy", 2, 30, 10, group="Addenda")


def decode_quality(pg, prefix, name):
    """Decode security and quiet-zone tolerance of one symbology, in a group of its own."""
    group = name + " Decode Quality"
    pg.edit(prefix + "SEC", "Security Level", 0, 3, 1, group=group)
    pg.check(prefix + "QZN", "Short Quiet Zone", 0, group=group)


def linear_symbologies(p):
    two_d = p.has("imager")
    pg = p.page(LINEAR + "Codabar")
    pg.check("CBRENA", "Enable Codabar", 1, group="Codabar")
    pg.check("CBRSSX", "Transmit Start/Stop Characters", 0, group="Codabar")
    pg.check("CBRCLS", "Library Format Editing", 0, group="Codabar")
    pg.radio("CBRCKD", "Codabar Check Character", CHECK_CHAR, "No Check Character")
    pg.radio("CBRCON", "Codabar Concatenation", ["Off", "On", "Required"], "Off")
    pg.radio("CBRSSF", "Start/Stop Character Format", ["ABCD/ABCD", "abcd/abcd", "ABCD/TN*E", "abcd/tn*e"],
             "ABCD/ABCD")
    pg.length("CBR", 2, 60, 4, 60)
    decode_quality(pg, "CBR", "Codabar")
    pg.defaults("CBRDFT", "Default Codabar Settings")

    pg = p.page(LINEAR + "Code 39")
    pg.check("C39ENA", "Enable Code 39", 1, group="Code 39")
    pg.check("C39SSX", "Transmit Start/Stop Characters", 0, group="Code 39")
    pg.check("C39FAS", "Full ASCII", 0, group="Code 39")
    pg.check("C39APP", "Append", 0, group="Code 39")
    pg.check("C39B32", "Code 32 Pharmaceutical (PARAF)", 0, group="Code 39")
    if two_d:
        pg.check("T39ENA", "TCIF Linked Code 39 (TLC39)", 0, group="Code 39")
    pg.radio("C39CKD", "Code 39 Check Character", CHECK_CHAR, "No Check Character")
    pg.length("C39", 0, 48, 0, 48)
    decode_quality(pg, "C39", "Code 39")
    pg.unused("C39BUF", "Code 39 Append Buffer", 0, 255, 0)
    pg.defaults("C39DFT", "Default Code 39 Settings")

    pg = p.page(LINEAR + "Interleaved 2 of 5")
    pg.check("I25ENA", "Enable Interleaved 2 of 5", 1, group="Interleaved 2 of 5")
    pg.radio("I25CKD", "Interleaved 2 of 5 Check Digit",
             ["No Check Digit", "Validate - Do Not Transmit", "Validate and Transmit"], "No Check Digit")
    pg.length("I25", 2, 80, 4, 80)
    pg.edit("I25FX1", "Fixed Length 1 (0 = off)", 0, 80, 0, group="Fixed Lengths")
    pg.edit("I25FX2", "Fixed Length 2 (0 = off)", 0, 80, 0, group="Fixed Lengths")
    pg.check("I25CNV", "Convert 14 Digits to EAN-13", 0, group="Fixed Lengths")
    pg.check("I25BNK", "Bank Slip Format", 0, group="Fixed Lengths")
    decode_quality(pg, "I25", "Interleaved 2 of 5")
    pg.defaults("I25DFT", "Default Interleaved 2 of 5 Settings")

    pg = p.page(LINEAR + "2 of 5 Codes")
    for prefix, name, default_min in (("R25", "Industrial 2 of 5", 4), ("A25", "IATA 2 of 5", 4),
                                      ("X25", "Matrix 2 of 5", 4)):
        pg.check(prefix + "ENA", "Enable " + name, 0, group=name)
        pg.length(prefix, 1, 48, default_min, 48, group=name)
        decode_quality(pg, prefix, name)
    if p.flavour.get("posts", True):
        pg.check("CPCENA", "Enable China Post", 0, group="China Post")
        pg.length("CPC", 2, 80, 4, 80, group="China Post")
    pg.defaults("R25DFT", "Default Industrial 2 of 5 Settings")

    pg = p.page(LINEAR + "Code 93")
    pg.check("C93ENA", "Enable Code 93", 1, group="Code 93")
    pg.check("C93APP", "Append", 0, group="Code 93")
    pg.length("C93", 0, 80, 0, 80)
    decode_quality(pg, "C93", "Code 93")
    pg.defaults("C93DFT", "Default Code 93 Settings")

    if p.flavour.get("code11", True):
        pg = p.page(LINEAR + "Code 11")
        pg.check("C11ENA", "Enable Code 11", 0, group="Code 11")
        pg.radio("C11CKD", "Code 11 Check Digits", ["One Check Digit", "Two Check Digits"], "Two Check Digits")
        pg.check("C11CKX", "Transmit Check Digits", 0, group="Code 11 Options")
        pg.length("C11", 1, 80, 4, 80)
        decode_quality(pg, "C11", "Code 11")
        pg.defaults("C11DFT", "Default Code 11 Settings")

    pg = p.page(LINEAR + "Code 128")
    pg.check("128ENA", "Enable Code 128", 1, group="Code 128")
    pg.check("128ISB", "ISBT 128 Concatenation", 0, group="Code 128")
    pg.check("EANEMU", "UCC/EAN-128 Emulation", 0, group="Code 128")
    pg.check("128FNC", "Transmit Function Characters", 0, group="Code 128")
    pg.check("128APP", "Append", 0, group="Code 128")
    pg.edit("128ISR", "ISBT Concatenation Redundancy", 2, 20, 10, group="Code 128 Options")
    pg.check("128FN4", "Ignore FNC4", 0, group="Code 128 Options")
    pg.length("128", 0, 80, 0, 80)
    decode_quality(pg, "128", "Code 128")
    pg.defaults("128DFT", "Default Code 128 Settings")

    pg = p.page(LINEAR + "UPC-A")
    pg.check("UPAENA", "Enable UPC-A", 1, group="UPC-A")
    pg.check("UPACNV", "Convert to EAN-13", 0, group="Options")
    addenda(pg, "UPA", number_system=True)
    pg.radio("UPAPRE", "UPC-A Preamble", ["No Preamble", "System Character", "System Character and Country Code"],
             "System Character")
    decode_quality(pg, "UPA", "UPC-A")
    if p.has("newer"):
        pg.radio("UPACPN", "Extended Coupon Code", ["Off", "Allow Concatenation", "Require Concatenation"], "Off")
    pg.defaults("UPADFT", "Default UPC-A Settings")

    pg = p.page(LINEAR + "UPC-E")
    if p.has("newer"):
        pg.check("UPEEN0", "Enable UPC-E0", 1, group="UPC-E")
        pg.check("UPEEN1", "Enable UPC-E1", 0, group="UPC-E")
    else:
        pg.check("UE0ENA", "Enable UPC-E0", 1, group="UPC-E")
        pg.check("UE1ENA", "Enable UPC-E1", 0, group="UPC-E")
    pg.check("UPEEXP", "Expand to UPC-A", 0, group="UPC-E")
    addenda(pg, "UPE", number_system=True)
    pg.radio("UPEPRE", "UPC-E Preamble", ["No Preamble", "System Character", "System Character and Country Code"],
             "System Character")
    decode_quality(pg, "UPE", "UPC-E")
    pg.defaults("UPEDFT", "Default UPC-E Settings")

    pg = p.page(LINEAR + "EAN-13")
    pg.check("E13ENA", "Enable EAN-13", 1, group="EAN-13")
    pg.check("E13ISB", "ISBN Translate", 0, group="EAN-13")
    addenda(pg, "E13")
    pg.radio("E13BKL", "ISBN Output Format", ["ISBN-10", "ISBN-13"], "ISBN-10")
    pg.check("E13ISS", "ISSN Translate", 0, group="Translation")
    decode_quality(pg, "E13", "EAN-13")
    pg.defaults("E13DFT", "Default EAN-13 Settings")

    pg = p.page(LINEAR + "EAN-8")
    pg.check("EA8ENA", "Enable EAN-8", 1, group="EAN-8")
    pg.check("EA8CNV", "Convert to EAN-13", 0, group="Options")
    addenda(pg, "EA8")
    pg.check("EA8ZEX", "Extend to EAN-13 with Zeros", 0, group="Translation")
    decode_quality(pg, "EA8", "EAN-8")
    pg.defaults("EA8DFT", "Default EAN-8 Settings")

    pg = p.page(LINEAR + "MSI and Plessey")
    pg.check("MSIENA", "Enable MSI", 0, group="MSI")
    pg.radio("MSICKD", "MSI Check Character",
             ["Validate Type 10 - Do Not Transmit", "Validate Type 10 and Transmit",
              "Validate Two Type 10 - Do Not Transmit", "Validate Two Type 10 and Transmit"],
             "Validate Type 10 - Do Not Transmit")
    pg.check("MSICKX", "Transmit MSI Check Character", 0, group="MSI")
    pg.length("MSI", 4, 48, 4, 48, group="MSI Message Length")
    decode_quality(pg, "MSI", "MSI")
    pg.check("PLSENA", "Enable Plessey", 0, group="Plessey")
    pg.check("PLSCKX", "Transmit Plessey Check Character", 0, group="Plessey")
    pg.length("PLS", 4, 48, 4, 48, group="Plessey Message Length")
    decode_quality(pg, "PLS", "Plessey")
    pg.defaults("MSIDFT", "Default MSI Settings")

    if p.flavour.get("rss", True):
        pg = p.page(LINEAR + "RSS and Composite")
        pg.check("RSSENA", "Enable RSS-14", 1, group="RSS")
        pg.check("RSLENA", "Enable RSS Limited", 1, group="RSS")
        pg.check("RSEENA", "Enable RSS Expanded", 1, group="RSS")
        pg.length("RSE", 4, 74, 4, 74, group="RSS Expanded Message Length")
        decode_quality(pg, "RSS", "RSS")
        if two_d:
            pg.check("COMENA", "Enable EAN-UCC Composite", 0, group="Composite")
            pg.check("COMUPC", "UPC/EAN Version", 0, group="Composite")
            pg.length("COM", 1, 2435, 1, 2435, group="Composite Message Length")
        pg.defaults("RSSDFT", "Default RSS Settings")

    if p.flavour.get("posts", True):
        pg = p.page(LINEAR + "Other Linear Codes")
        pg.check("TELENA", "Enable Telepen", 0, group="Telepen")
        pg.radio("TELOUT", "Telepen Output", ["AIM Telepen Output", "Original Telepen Output"],
                 "AIM Telepen Output")
        pg.length("TEL", 1, 60, 1, 60, group="Telepen")
        decode_quality(pg, "TEL", "Telepen")
        pg.check("TRIENA", "Enable Trioptic Code", 0, group="Trioptic Code")
        decode_quality(pg, "TRI", "Trioptic Code")
        pg.check("KPCENA", "Enable Korea Post", 0, group="Korea Post")
        pg.length("KPC", 2, 48, 4, 48, group="Korea Post")
        decode_quality(pg, "KPC", "Korea Post")
        if two_d:
            pg.check("POSENA", "Enable PosiCode", 0, group="PosiCode")
            pg.radio("POSLIM", "PosiCode Limited", ["A and B On", "A and B and Limited A On",
                                                    "A and B and Limited B On"], "A and B On")
            pg.length("POS", 2, 80, 4, 48, group="PosiCode")
            pg.check("412ENA", "Enable BC412", 0, group="BC412")
        pg.defaults("TELDFT", "Default Telepen Settings")


def two_d_symbologies(p):
    pg = p.page(TWO_D + "PDF417")
    pg.check("PDFENA", "Enable PDF417", 1, group="PDF417")
    pg.length("PDF", 1, 2750, 1, 2750, group="PDF417 Message Length")
    pg.check("MPDENA", "Enable MicroPDF417", 0, group="MicroPDF417")
    pg.length("MPD", 1, 366, 1, 366, group="MicroPDF417 Message Length")
    pg.check("CBFENA", "Enable Codablock F", 0, group="Codablock F")
    pg.length("CBF", 1, 2048, 1, 2048, group="Codablock F Message Length")
    pg.check("16KENA", "Enable Code 16K", 0, group="Stacked Codes")
    pg.check("C49ENA", "Enable Code 49", 0, group="Stacked Codes")
    pg.defaults("PDFDFT", "Default PDF417 Settings")

    pg = p.page(TWO_D + "QR Code")
    pg.check("QRCENA", "Enable QR Code", 1, group="QR Code")
    pg.check("QRCAPP", "Structured Append", 0, group="QR Code")
    pg.check("QRCMCR", "Micro QR Code", 1, group="QR Code")
    pg.length("QRC", 1, 7089, 1, 7089)
    pg.defaults("QRCDFT", "Default QR Code Settings")

    pg = p.page(TWO_D + "Data Matrix")
    pg.check("IDMENA", "Enable Data Matrix", 1, group="Data Matrix")
    pg.check("IDMREC", "Rectangular Symbols", 1, group="Data Matrix")
    pg.check("IDMAPP", "Structured Append", 0, group="Data Matrix")
    pg.length("IDM", 1, 3116, 1, 3116)
    pg.defaults("IDMDFT", "Default Data Matrix Settings")

    pg = p.page(TWO_D + "Aztec and MaxiCode")
    pg.check("AZTENA", "Enable Aztec Code", 1, group="Aztec Code")
    pg.check("AZTRUN", "Aztec Runes", 0, group="Aztec Code")
    pg.length("AZT", 1, 3832, 1, 3832, group="Aztec Message Length")
    pg.check("MAXENA", "Enable MaxiCode", 0, group="MaxiCode")
    pg.length("MAX", 1, 150, 1, 150, group="MaxiCode Message Length")
    pg.defaults("AZTDFT", "Default Aztec Settings")

    if p.flavour.get("postal", True):
        pg = p.page(TWO_D + "Postal Codes")
        pg.check("NETENA", "Postnet", 0, group="Postal Codes")
        pg.check("NETCKX", "Transmit Postnet Check Digit", 0, group="Postal Codes")
        pg.check("PLNENA", "Planet Code", 0, group="Postal Codes")
        pg.check("PLNCKX", "Transmit Planet Check Digit", 0, group="Postal Codes")
        pg.check("BPOENA", "British Post", 0, group="Postal Codes")
        pg.check("CANENA", "Canadian Post", 0, group="Postal Codes")
        pg.check("KIXENA", "KIX (Netherlands) Post", 0, group="Postal Codes")
        pg.check("JAPENA", "Japanese Post", 0, group="Postal Codes")
        pg.check("AUSENA", "Australian Post", 0, group="Postal Codes")
        pg.radio("AUSINT", "Australian Post Interpretation",
                 ["Bar Output", "Numeric N Table", "Alphanumeric C Table", "Combination N and C Tables"],
                 "Bar Output")
        pg.defaults("NETDFT", "Default Postal Settings")

    if p.flavour.get("ocr", True):
        pg = p.page(TWO_D + "OCR")
        pg.radio("OCRENA", "OCR Font", ["Off", "OCR-A", "OCR-B", "OCR-A and OCR-B"], "Off")
        pg.radio("OCRMOD", "OCR Check Character", ["None", "Modulo 10", "Modulo 36", "Modulo 43"], "None")
        pg.block_string("OCRTMP", "Template", "77777777", group="OCR Template")
        pg.block_string("OCRGPI", "Group G Characters", "0123456789", group="OCR Template")
        pg.block_string("OCRGPJ", "Group H Characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", group="OCR Template")
        pg.block_string("OCRCHK", "Check Character Set", "0123456789", group="OCR Template")
        pg.defaults("OCRDFT", "Default OCR Settings")


# ---------------------------------------------------------------------------------------------------------------------
# Products.
# ---------------------------------------------------------------------------------------------------------------------

def build_linear(p):
    communication(p)
    if p.flavour.get("keyboard", True):
        keyboard(p)
        wand(p)
    usb(p)
    retail_pos(p)
    beeper(p)
    trigger(p)
    scanning(p)
    power(p)
    data_format(p)
    utilities(p)
    factory(p)
    linear_symbologies(p)


def build_imager(p):
    communication(p)
    beeper(p)
    trigger(p)
    imaging(p)
    decoding(p)
    power(p)
    if p.has("cordless"):
        cordless(p)
    data_format(p)
    utilities(p)
    factory(p)
    linear_symbologies(p)
    two_d_symbologies(p)


PRODUCTS = [
    Product(110, "Veltrix LS-2410 Linear Scanner", "KD21204410", "Device", "N", "Y", "Y", "LS2410", build_linear,
            line="code", older=True, suffix="990d0a"),
    # Retired; still recognised when connected, no longer offered for offline work.
    Product(120, "Veltrix LS-2400 Linear Scanner", "KD21204400", "Device", "N", "Y", "N", "LS2400", build_linear,
            line="code", older=True, suffix="990d0a", posts=False),
    Product(210, "Veltrix AI-3150 Area Imager", "KD31207315", "ImageDevice", "Y", "N", "Y", "AI3150",
            build_imager, line="code+parts", older=True, imager=True, exposure=2500),
    Product(310, "Veltrix Vantor VX-5600 Area Imager", "KD51205600", "VantorDevice", "N", "N", "Y", "VX5600",
            build_imager, line="rate+word", baud="115200", newer=True, imager=True, aux=True),
    # Same firmware as the VX-5600; the product ID tells the high-density model apart.
    Product(320, "Veltrix Vantor VX-5610 HD Area Imager", "KD51205600", "VantorDevice", "N", "N", "Y", "VX5610",
            build_imager, line="rate+word", baud="115200", newer=True, imager=True, aux=True, exposure=1200,
            window=(45, 55), postal=False),
    Product(410, "Veltrix Vantor VB-7200 Cordless Base", "KD51207200", "VantorRFBaseDevice", "Y", "N", "Y",
            "VB7200", build_imager, line="rate+parts", baud="115200", newer=True, imager=True, aux=True,
            cordless=True, ocr=False),
]


# ---------------------------------------------------------------------------------------------------------------------
# Writing.
# ---------------------------------------------------------------------------------------------------------------------

def field_text(value):
    return value if value.strip() else " "


def physical_lines(fields, split_column=None):
    """The physical lines of one row; a long option list is continued on further lines after a "|"."""
    text = ",".join(field_text(v) for v in fields)
    if len(text) <= MAX_LINE or split_column is None or "|" not in fields[split_column]:
        return [text]
    head = ",".join(field_text(v) for v in fields[:split_column]) + ","
    tail = "," + ",".join(field_text(v) for v in fields[split_column + 1:])
    labels = fields[split_column].split("|")
    lines, current = [], head
    for k, label in enumerate(labels):
        piece = label + ("|" if k + 1 < len(labels) else "")
        if len(current) + len(piece) > MAX_LINE and current.endswith("|"):
            lines.append(current + "\\")
            current = ""
        current += piece
    lines.append(current + tail)
    return lines


def render(header, rows, split_column=None, sections=None):
    out = ["// " + line for line in header]
    last_section = None
    for k, fields in enumerate(rows):
        if sections is not None and sections[k] != last_section:
            last_section = sections[k]
            out.append("// ---- %s ----" % last_section)
        out.extend(physical_lines(fields, split_column))
    return "".join(line + EOL for line in out).encode("latin-1")


def device_list_bytes():
    header = ["Device list: one row per product known to the program.",
              "Columns: " + " | ".join(DEVICE_COLUMNS),
              "Generated by scripts/make_dataset.py; change the generator and run it again."]
    rows = [[str(p.device_id), p.name, p.base, p.runtime_class, p.use_cts, p.linear, p.visible, p.prod_id]
            for p in PRODUCTS]
    return render(header, rows), rows


# Which firmware base numbers accept settings or firmware made for another (the device classes' compatibility rules).
# PAIR: a device with the first base number accepts the second (older platform; not symmetric in general).
# REV1 / REV6: imagers whose revisions split at 1 / at 6 (with 10 to 15 accepted by the lower part).
# ANY: accepted by every imager (the universal imager settings). MARK: the maker mark of universal files.
COMPATIBILITY_ROWS = [
    ["PAIR", "21204410", "21204400"], ["PAIR", "21204410", "21204420"], ["PAIR", "21204420", "21204400"],
    ["PAIR", "21204400", "21204420"], ["PAIR", "21204510", "21204520"], ["PAIR", "21204520", "21204510"],
    ["PAIR", "21204610", "21204620"], ["PAIR", "21204620", "21204610"],
    ["REV1", "31207315", "-"], ["REV1", "51205600", "-"],
    ["REV6", "51207200", "-"],
    ["ANY", "51200000", "-"],
    ["MARK", "TZ", "-"],
]


def compatibility_bytes():
    header = ["Revision compatibility of firmware base part numbers.",
              "Columns: " + " | ".join(COMPATIBILITY_COLUMNS),
              "Generated by scripts/make_dataset.py; change the generator and run it again."]
    for kind, base, other in COMPATIBILITY_ROWS:
        assert kind in ("PAIR", "REV1", "REV6", "ANY", "MARK")
        assert re.fullmatch(r"\d{8}", base) or kind == "MARK", base
        assert (kind == "PAIR") == (other != "-")
    return render(header, COMPATIBILITY_ROWS), COMPATIBILITY_ROWS


def tab_file_bytes(p):
    header = ["Settings table of the %s (product ID %s)." % (p.name, p.prod_id),
              "Columns: " + " | ".join(TAB_COLUMNS),
              "Generated by scripts/make_dataset.py; change the generator and run it again."]
    rows = [r.values() for r in p.rows]
    return render(header, rows, split_column=8, sections=[r.node for r in p.rows]), rows


# ---------------------------------------------------------------------------------------------------------------------
# Reading back, by the file rules and independently of the writer, and checking.
# ---------------------------------------------------------------------------------------------------------------------

def logical_rows(data):
    text = data.decode("latin-1")
    assert "\n" not in text.replace("\r\n", ""), "line endings must be CR LF"
    rows, pending = [], ""
    for physical in text.split("\r\n")[:-1]:
        line = physical.strip()
        if line.endswith("\\"):
            pending += line[:-1]
            continue
        line, pending = pending + line, ""
        if line and "//" not in line:
            rows.append(line)
    assert pending == "", "a continued line runs off the end of the file"
    return rows


def take_fields(row, count):
    fields, p = [], 0
    for k in range(count):
        assert p < len(row), "row ends before column %d: %r" % (k, row)
        if k == count - 1:
            value = row[p:]
        else:
            assert row[p] != ",", "empty field %d: %r" % (k, row)
            e = row.index(",", p)
            value = row[p:e]
            p = e + 1
            if k in SQUEEZED_COLUMNS:
                value = "".join(value.split())
        fields.append(value.strip())
    return fields


def expected_values(fields):
    out = []
    for k, v in enumerate(fields):
        v = v.strip()
        if k in SQUEEZED_COLUMNS and k != len(fields) - 1:
            v = "".join(v.split())
        out.append(v)
    return out


def check_round_trip(name, data, rows, columns):
    read = [take_fields(r, len(columns)) for r in logical_rows(data)]
    assert len(read) == len(rows), "%s: %d rows read, %d written" % (name, len(read), len(rows))
    for got, want in zip(read, rows):
        assert got == expected_values(want), "%s: read %r, wrote %r" % (name, got, want)
    for line in data.split(b"\r\n"):
        assert not (line.startswith(b"//") and line.endswith(b"\\")), "%s: remark continued" % name


def check_table(p):
    rows = p.rows
    name = p.prod_id + ".dat"
    # A realistic product has several hundred settings.
    assert len(rows) >= 300, "%s: only %d settings" % (name, len(rows))
    # Tree items: consecutive rows of one node; the pages allow 30.
    nodes = [rows[0].node] + [r.node for a, r in zip(rows, rows[1:]) if r.node != a.node]
    assert len(nodes) <= 30, "%s: %d tree items" % (name, len(nodes))
    assert len(set(nodes)) == len(nodes), "%s: a node is split" % name
    assert "Configure.Data Format" in nodes
    for node in nodes:
        assert node.startswith("Configure.") and ".." not in node, node
        for hidden in ("Symbologies.Stacked Linears.", "Symbologies.2D.", "Symbologies.OCR."):
            assert hidden not in node, "%s: %s has no tree node" % (name, node)
    seen = set()
    for r in rows:
        where = "%s %s" % (name, r.cmd)
        assert re.fullmatch(r"[A-Z0-9_]{6}", r.cmd), where
        assert r.type in CONTROL_TYPES, where
        assert r.secured in ("Y", "N", "S") and r.same in ("Y", "N"), where
        assert r.cmd not in seen or r.cmd == "TERMID", "%s repeated" % where
        seen.add(r.cmd)
        if r.cmd[3:6] in ("ENA", "EN0", "EN1", "B32") or r.cmd == "EANEMU":
            assert r.cmd in SYMBOLOGY_ENABLES, "%s reads as a symbology enable" % where
        for v in r.values():
            assert "//" not in v and v == v.strip(), where
            v.encode("latin-1")
        for v in r.values()[:-1]:
            assert "," not in v, where
        if r.type in LIST_TYPES:
            labels = [o for o in r.options if o != "N/A"]
            assert len(r.options) <= 30 and len(set(labels)) == len(labels), where
            assert r.default in r.options and r.default != "N/A", where
            assert "" not in r.options, where
        elif r.type == "CHECK":
            assert r.default in ("0", "1") and r.lo == 0 and r.hi == 1, where
        elif r.type == "EDIT":
            assert r.lo < r.hi and r.lo <= int(r.default) <= r.hi, where
        elif r.type in BUTTON_TYPES:
            assert r.default == "" and r.lo == r.hi == 0, where
        elif r.type in ("BLOCK", "BLOCK_STRING", "EDIT_READONLY"):
            assert r.default != "", where
    # Groups of a page: runs of one Group text, every "None" row alone; the pages allow 30.
    for node in nodes:
        page = [r for r in rows if r.node == node]
        groups = sum(1 for k, r in enumerate(page)
                     if r.group == "None" or k == 0 or page[k - 1].group != r.group or page[k - 1].group == "None")
        assert groups <= 30, "%s: %s has %d groups" % (name, node, groups)
    shown = {r.node for r in rows if r.type != "UNUSED" and r.secured in ("Y", "N")}
    assert "Configure.Data Format" in shown
    types = {r.type for r in rows}
    assert types == set(CONTROL_TYPES), "%s lacks %s" % (name, set(CONTROL_TYPES) - types)
    unused_termid = [r for r in rows if r.cmd == "TERMID" and r.type == "UNUSED"]
    assert unused_termid and unused_termid[0].options == TERMINALS
    for needed in ("PREBK2", "SUFBK2", "DFMBK3", "PRE_EN", "SUF_EN", "DFM_EN"):
        assert needed in seen, "%s lacks %s" % (name, needed)


def check_device_list(rows):
    ids = set()
    for device_id, name, base, runtime_class, use_cts, linear, visible, prod_id in rows:
        assert re.fullmatch(r"\d+", device_id) and device_id not in ids
        ids.add(device_id)
        # The file-name form of a part number maps dBBBB to d120BBBB, so base numbers keep "120" after the first digit.
        assert re.fullmatch(r"KD\d120\d{4}", base), base
        assert runtime_class in ("Device", "ImageDevice", "VantorDevice", "VantorRFBaseDevice")
        assert {use_cts, linear, visible} <= {"Y", "N"} and "?" not in prod_id
    classes = {r[3] for r in rows if r[6] == "Y"}
    assert classes == {"Device", "ImageDevice", "VantorDevice", "VantorRFBaseDevice"}


def generate():
    files = {}
    list_data, list_rows = device_list_bytes()
    check_device_list(list_rows)
    check_round_trip(DEVICE_LIST, list_data, list_rows, DEVICE_COLUMNS)
    files[DEVICE_LIST] = list_data
    compat_data, compat_rows = compatibility_bytes()
    check_round_trip(COMPATIBILITY, compat_data, compat_rows, COMPATIBILITY_COLUMNS)
    files[COMPATIBILITY] = compat_data
    for p in PRODUCTS:
        p.rows = []
        p.build(p)
        check_table(p)
        data, rows = tab_file_bytes(p)
        check_round_trip(p.prod_id + ".dat", data, rows, TAB_COLUMNS)
        files[p.prod_id + ".dat"] = data
    return files


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "data", "config", "dat files"),
                        help="folder to write the files into (default: the source tree's data/config/dat files)")
    parser.add_argument("--summary", action="store_true", help="print the number of rows of each file")
    args = parser.parse_args()
    files = generate()
    os.makedirs(args.out, exist_ok=True)
    for name in sorted(files):
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(files[name])
        if args.summary:
            print("%-12s %4d rows" % (name, len(logical_rows(files[name]))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
