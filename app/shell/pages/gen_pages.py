#!/usr/bin/env python3
"""Writes the dialog templates of the main dialog and the conversion pages (pages.rc) and
their id header (pageids.h) from the page lists below. Run by hand after a change:

    python3 app/shell/pages/gen_pages.py

Each page is a column of rows in focus order (the reading order, since values are loaded in
focus order): a label, the field, its companion buttons right of it. A radio group is one
row of buttons behind its label."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Controls: id -> (kind, label). Kinds: drive, edit, path, num, list, combo, static, check.
LABELS = {
    5000: "PTOSﾄﾞﾗｲﾌﾞ", 5005: "複写先PTOSﾄﾞﾗｲﾌﾞ", 5100: "ﾃﾞｨﾚｸﾄﾘﾄﾞﾗｲﾌﾞ", 5102: "ﾃﾞｰﾀﾄﾞﾗｲﾌﾞ",
    5300: "RERARID文書ﾄﾞﾗｲﾌﾞ", 5001: "PTOSﾌｧｲﾙ名", 5006: "複写先ﾌｧｲﾙ名", 5101: "ﾃﾞｨﾚｸﾄﾘ名",
    5103: "ﾃﾞｰﾀ名", 5301: "RERARID文書番号", 5400: "SUL/JMLﾌｧｲﾙ名", 5401: "SUL/JMLﾒﾝﾊﾞ名",
    5402: "BASICﾌｧｲﾙ名", 9007: "新ﾌｧｲﾙ名", 9014: "ﾎﾞﾘｭｰﾑID", 9015: "所有者ID", 11500: "文書媒体名",
    10104: "開始セル", 10105: "終了セル", 6000: "MS-DOSﾌｧｲﾙ名", 6001: "ﾌｨｰﾙﾄﾞ情報ﾌｧｲﾙ名",
    5500: "MS-DOSﾌｧｲﾙ名", 5503: "ﾃﾞｨﾚｸﾄﾘﾌｧｲﾙ名", 5508: "MS-DOSﾌｧｲﾙ名", 5003: "ﾚｺｰﾄﾞ長",
    5004: "ﾌﾞﾛｯｸ長", 5506: "ﾚｺｰﾄﾞ長", 5507: "ﾌﾞﾛｯｸ長", 5509: "ﾚｺｰﾄﾞ長", 5510: "ﾌﾞﾛｯｸ長",
    12200: "ﾚｺｰﾄﾞ長", 12201: "ﾌﾞﾛｯｸ長", 6700: "MS-DOSﾚｺｰﾄﾞ長", 9008: "ﾚｺｰﾄﾞ件数",
    9016: "確保するｾｸﾀ数", 9017: "確保するﾚｺｰﾄﾞ数", 10100: "開始行", 10101: "終了行",
    11400: "開始ﾚｺｰﾄﾞ", 11401: "表示ﾚｺｰﾄﾞ数", 6817: "１行の文字数", 6818: "１頁の行数",
    6819: "上余白", 6820: "左余白", 5002: "漢字ｺｰﾄﾞ", 6204: "MS-Excelｼｰﾄ名", 6205: "MS-Excelｼｰﾄ名",
    6300: "MS-Accessﾃｰﾌﾞﾙ名", 6301: "MS-Accessﾃｰﾌﾞﾙ名",
    10112: "変換後、次のｱﾌﾟﾘｹｰｼｮﾝを起動して確認する",
}
KIND = {}
for i in (5000, 5005, 5100, 5102, 5300):
    KIND[i] = "drive"
for i in (5001, 5006, 5101, 5301, 5400, 5401, 5402, 9007, 9014, 9015, 11500, 10104, 10105):
    KIND[i] = "edit"
for i in (6000, 6001, 5500, 5503, 5508):
    KIND[i] = "path"
for i in (5003, 5004, 5506, 5507, 5509, 5510, 12200, 12201, 6700, 9008, 9016, 9017, 10100, 10101,
          11400, 11401, 6817, 6818, 6819, 6820):
    KIND[i] = "num"
for i in (5002, 6204, 6300, 10112):
    KIND[i] = "list"
for i in (6205, 6301):
    KIND[i] = "combo"
KIND[5103] = "static"

# Radio groups: first id -> (label, button texts).
RADIO = {
    5201: ("LANPLAN種別", ["LANPLAN4", "LANPLAN5,6,7"]),
    5203: ("関数変換ﾓｰﾄﾞ", ["双方向変換", "片方向強制変換"]),
    5205: ("未対応関数処理", ["計算結果を変換", "関数文字列に変換"]),
    5302: ("半角漢字の処理", ["全角漢字に変換", "半角空白に変換"]),
    5304: ("罫線の処理", ["空白に変換", "罫線に変換"]),
    5308: ("RERARID種別", ["RERARID 4,5", "6", "7"]),
    5406: ("PTOS漢字ｺｰﾄﾞ", ["INTERNAL", "JIPS(E)"]),
    5408: ("ﾃｷｽﾄﾀｲﾌﾟ", ["CBL", "DAT", "FRT", "C", "JS", "MNU"]),
    6100: ("ﾛｰﾀｽ1-2-3種別", ["WJ1", "WJ2", "WJ3"]),
    6103: ("罫線最適化", ["しない", "する"]),
    6202: ("MS-Excel種別", ["XLS(95)", "XLS(97-2003)"]),
    6304: ("MS-Access種別", ["MDB(95)", "MDB(97)", "MDB(2000-2003)"]),
    6400: ("一太郎種別", ["JXW", "JSW", "JAW", "JBW"]),
    6600: ("文字項目の””囲み", ["囲む", "囲まない"]),
    6602: ("項目間の区切り文字", ["ｶﾝﾏ", "ﾀﾌﾞ"]),
    6604: ("行末尾の空白", ["削除する", "削除しない"]),
    6606: ("項目間の区切り文字", ["無し", "空白", "ｶﾝﾏ", "ﾀﾌﾞ"]),
    6610: ("改行文字", ["付加する", "付加しない"]),
    6612: ("末尾の空白削除", ["削除する", "削除しない"]),
    6802: ("半角の処理", ["ASCIIｺｰﾄﾞに変換", "2ﾊﾞｲﾄ系半角に変換"]),
    6804: ("改行の処理", ["改行文字を削除", "そのまま"]),
    6806: ("修飾文字の処理", ["削除する", "空白に変換"]),
    6808: ("用紙サイズ", ["A4", "A5", "A6", "B4", "B5"]),
    6813: ("用紙挿入方向", ["縦", "横"]),
    6815: ("入力方向", ["縦", "横"]),
    9001: ("ﾌｨｰﾙﾄﾞ情報ﾌｧｲﾙ", ["使用する", "使用しない"]),
    9003: ("表示ｷｬﾗｸﾀ", ["EBCDIC", "ASCII"]),
    9005: ("表示ﾓｰﾄﾞ", ["ｾｸﾀ", "ﾚｺｰﾄﾞ"]),
    9009: ("ｾｸﾀ長", ["256", "512", "1024", "ﾎﾞﾘｭｰﾑID・所有者ID変更", "ｸｲｯｸﾌｫｰﾏｯﾄ"]),
    9018: ("ﾗｲﾌﾞﾗﾘ種別", ["SUL", "JML"]),
    10102: ("座標補正", ["する", "しない"]),
    10106: ("二重登録", ["確認", "中止", "削除後変換", "既存ﾌｧｲﾙに追加", "既存ﾌｧｲﾙに変換"]),
}

BUTTONS = {  # companion and page buttons
    5007: "一覧(&L)", 5200: "一覧(&L)", 5008: "一覧(&L)", 5104: "一覧(&L)", 5105: "作成(&D)",
    5306: "一覧(&L)", 5307: "文書媒体初期化(&I)", 5403: "一覧", 5404: "一覧(&L)", 5405: "一覧(&L)",
    5501: "参照", 5502: "参照", 5504: "参照", 5505: "参照", 5511: "参照", 6002: "参照",
    6003: "作成(&E)", 6105: "参照", 6106: "参照", 6206: "参照", 6207: "参照", 6302: "参照",
    6303: "参照", 6900: "参照", 6901: "参照", 6616: "参照", 6617: "参照", 6614: "参照",
    6615: "参照", 6701: "参照", 6702: "参照", 6800: "参照", 6801: "参照", 6405: "参照",
    6406: "参照", 6500: "参照", 6501: "参照", 6307: "ｲﾝｽﾄｰﾙを実行(&I)",
}


def R(first, n):
    return ("radio", first, n)


FLD = [6001, (6002, 6003)]  # a field with its companions is (id, (buttons...))
PAGES = {}
PAGES[1100] = [5000, (5001, 5007), 5002]
PAGES[1101] = [(5500, 5501), 5002, 5506, 5507]
PAGES[1200] = [5000, (5001, 5007), 5002, 5003, 5004]
PAGES[1201] = [(5500, 5502), 5002, 5506, 5507]
PAGES[2700] = PAGES[1100]
PAGES[2701] = PAGES[1101]
F = (6001, 6002, 6003)
TARGETS = {  # format n: (target controls, source controls)
    1: ([F, R(6100, 3), (6000, 6106)], [F, (6000, 6105)]),
    2: ([F, R(6202, 2), 6205, (6000, 6207)], [F, 6204, (6000, 6206)]),
    3: ([F, R(6304, 3), 6301, (6000, 6303)], [F, 6300, (6000, 6302)]),
    4: ([F, (6000, 6901)], [F, (6000, 6900)]),
    5: ([F, (6000, 6617), R(6600, 2), R(6602, 2), R(6612, 2)], [F, (6000, 6616), R(6600, 2), R(6602, 2)]),
    6: ([F, (6000, 6615), R(6606, 4), R(6610, 2)], [F, (6000, 6614), R(6606, 4), R(6610, 2)]),
    7: ([F, (6000, 6702), 6700], [F, (6000, 6701), 6700]),
    8: ([(6000, 6801), R(6604, 2), R(6610, 2)], [(6000, 6800)]),
    9: ([(6000, 6801)], [(6000, 6800)]),
}
for n, (t, s) in TARGETS.items():
    PAGES[1101 + n] = t
    PAGES[1201 + n] = s
    if n <= 7:
        PAGES[1301 + n] = [c for c in t if c != F]
        PAGES[1401 + n] = [c for c in s if c != F]
PAGES[1300] = [5100, (5101, 5104), 5102, 5103]
PAGES[1301] = [(5503, 5504), (5101, 5104), (5500, 5501)]
PAGES[1400] = [5100, (5101, 5104, 5105), 5102, 5103]
PAGES[1401] = [(5503, 5505), (5101, 5104), (5500, 5502)]
PAGES[1500] = [5000, (5001, 5200)]
PAGES[1501] = [(5500, 5501)]
PAGES[1600] = [5000, (5001, 5200), R(5201, 2)]
PAGES[1601] = [(5500, 5502), R(5201, 2)]
PAGES[1502] = [R(6100, 3), R(6103, 2), (6000, 6106), R(5203, 2), R(5205, 2)]
PAGES[1602] = [(6000, 6105), R(5203, 2), R(5205, 2)]
PAGES[1503] = [R(6202, 2), 6205, (6000, 6207), R(5205, 2)]
PAGES[1603] = [6204, (6000, 6206), R(5205, 2)]
PAGES[1504] = [(6000, 6617), R(6600, 2), R(6602, 2), R(6612, 2)]
PAGES[1604] = [(6000, 6616), R(6600, 2), R(6602, 2)]
PAGES[1700] = [5300, (5301, 5306)]
PAGES[1701] = [(5500, 5501), (5301, 5306)]
PAGES[1800] = [5300, (5301, 5306, 5307), R(5308, 3)]
PAGES[1801] = [(5500, 5502), (5301, 5306), R(5308, 3)]
PAGES[1702] = [R(6400, 4), (6000, 6405), R(5302, 2)]
PAGES[1703] = [(6000, 6500), R(5302, 2)]
PAGES[1704] = [(6000, 6801), R(6802, 2), R(6804, 2), R(6806, 2), R(5304, 2), R(5302, 2)]
PAGES[1802] = [(6000, 6406)]
PAGES[1803] = [(6000, 6501)]
PAGES[1804] = [(6000, 6800), R(6808, 5), R(6813, 2), R(6815, 2), 6817, 6818, 6819, 6820, R(5304, 2)]
PAGES[1900] = [5000, (5400, 5403), (5401, 5404)]
PAGES[1902] = [5000, (5402, 5405)]
PAGES[1901] = [(5500, 5501), (5401, 5404)]
PAGES[1903] = [(5500, 5501), (5402, 5405)]
PAGES[1904] = [(6000, 6801)]
PAGES[2004] = [(6000, 6800)]
PAGES[2000] = [5000, (5400, 5403), (5401, 5404), R(5406, 2), R(5408, 6)]
PAGES[2002] = [5000, (5402, 5405)]
PAGES[2001] = [(5500, 5502), (5401, 5404), R(5406, 2), R(5408, 6)]
PAGES[2003] = [(5500, 5502), (5402, 5405)]
PAGES[2702] = [5005, F, (5006, 5008), 12200, 12201]
PAGES[2703] = [F, (5508, 5511), 5509, 5510]
PAGES[2100] = [5000]
PAGES[2101] = [5000, (5001, 5007), 5002, R(9001, 2), F, R(6604, 2)]
PAGES[2102] = [5000, (5001, 5007), R(9003, 2), R(9005, 2)]
PAGES[2103] = [5000, (5001, 5007), "arrow", 5005, (5006, 5008)]
PAGES[2104] = [5000, (5001, 5007), "arrow", 9007]
PAGES[2105] = [5000, (5001, 5007)]
PAGES[2106] = [5000, (5001, 5007), 5003, 5004, 9008]
PAGES[2107] = [5000, R(9009, 5), 9014, 9015]
PAGES[2108] = [5000, "arrow", 5005]
PAGES[2109] = [5000]
PAGES[2200] = PAGES[2203] = [5000, (5400, 5403)]
PAGES[2201] = PAGES[2202] = [5000, (5400, 5403), (5401, 5404)]
PAGES[2204] = [5000, (5400, 5403), R(9018, 2), 9016]
PAGES[2300] = PAGES[2303] = [5000]
PAGES[2301] = PAGES[2302] = [5000, (5402, 5405)]
PAGES[2304] = [5000, 9017]
PAGES[2400] = ["file", 5002, R(9001, 2), F, R(6604, 2)]
PAGES[2401] = ["file", R(9003, 2), R(9005, 2)]
# The parameter input's pages (one per source family, standard and communication data).
PAGES[2602] = [5000, (5001, 5007), 5002, F, 10100, 10101]
PAGES[2603] = [5100, (5101, 5104), 5102, 5103, 10100, 10101]
PAGES[2604] = [5000, (5001, 5200), R(5205, 2), 10104, 10105, R(10102, 2)]
PAGES[2605] = [(5500, 5501), 5002, 5506, 5507, F, 10100, 10101]
PAGES[2606] = [(5503, 5504), (5101, 5104), (5500, 5501), 10100, 10101]
PAGES[2607] = [(5500, 5501), R(5205, 2), 10104, 10105, R(10102, 2)]

# Container pages: (template, (tab1 id, y, h), (tab2 id, y, h) or None, arrow y or None, w, h)
CONTAINERS = []
for a, b, t1, t2, y1h, y2, h2, ay in [
        (1001, 1011, 4016, 4017, 100, 138, 110, 108), (1002, 1012, 4019, 4018, 105, 143, 105, 113),
        (1003, 1013, 4000, 4001, 105, 143, 105, 113), (1004, 1014, 4003, 4002, 105, 143, 105, 113),
        (1005, 1015, 4004, 4005, 105, 143, 105, 113), (1006, 1016, 4007, 4006, 105, 143, 105, 113),
        (1007, 1017, 4008, 4009, 100, 138, 110, 108), (1008, 1018, 4011, 4010, 135, 173, 75, 143),
        (1009, 1019, 4012, 4013, 105, 143, 105, 113), (1010, 1020, 4015, 4014, 105, 143, 105, 113),
        (1023, 1024, 4027, 4028, 100, 138, 110, 108)]:
    for t in (a, b):
        CONTAINERS.append((t, t1, y1h, t2, y2, h2, ay))

FONT = 'FONT 9, "ＭＳ ゴシック"'
CHILD = "DS_SETFONT | DS_CONTROL | WS_CHILD"
POPUP = "DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU"


def rows_of(items, right=294, path=132):
    out = []
    y = 4
    for it in items:
        lines, h = [], 12
        if it == "arrow":
            lines.append('    CONTROL "", 8000, "Static", SS_LEFT, 120, %d, 50, 25' % y)
            h = 27
        elif it == "file":
            lines.append('    LTEXT "ﾌｧｲﾙ名", -1, 4, %d, 82, 10' % (y + 2))
            lines.append('    LTEXT "", 5001, 88, %d, 150, 10, SS_SUNKEN' % (y + 2))
        elif isinstance(it, tuple) and it[0] == "radio":
            _, first, n = it
            label, texts = RADIO[first]
            lines.append('    LTEXT "%s", -1, 4, %d, 82, 10' % (label, y + 2))
            x = 88
            for i in range(n):
                n = len(texts[i].encode("cp932"))
                # Long texts are mostly full-width: they need their whole width.
                w = max(24, (7 * n // 2 if n <= 14 else 4 * n) + 16)
                style = "WS_GROUP | WS_TABSTOP" if i == 0 else ""
                sep = ", " if style else ""
                if x + w > right:
                    x = 88
                    y += 11
                lines.append('    AUTORADIOBUTTON "%s", %d, %d, %d, %d, 10%s%s' %
                             (texts[i], first + i, x, y + 2, w, sep, style))
                x += w + 2
        else:
            cid, buttons = (it[0], it[1:]) if isinstance(it, tuple) else (it, ())
            kind = KIND[cid]
            lines.append('    LTEXT "%s", -1, 4, %d, 82, 10' % (LABELS[cid], y + 2))
            width = {"path": path, "edit": 80, "num": 40, "list": 120, "combo": 120, "static": 80,
                     "drive": 150}[kind]
            if kind == "drive":
                lines.append('    CONTROL "", %d, "Static", SS_LEFT | WS_TABSTOP | WS_GROUP, 88, %d, %d, 14'
                             % (cid, y, width))
                h = 16
            elif kind in ("edit", "path", "num"):
                lines.append('    EDITTEXT %d, 88, %d, %d, 12, ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP'
                             % (cid, y, width))
            elif kind == "list":
                lines.append('    COMBOBOX %d, 88, %d, %d, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP'
                             % (cid, y, width))
            elif kind == "combo":
                lines.append('    COMBOBOX %d, 88, %d, %d, 80, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_GROUP | WS_TABSTOP'
                             % (cid, y, width))
            else:
                lines.append('    LTEXT "", %d, 88, %d, %d, 10, SS_SUNKEN' % (cid, y + 2, width))
            x = 88 + width + 3
            for b in buttons:
                text = BUTTONS[b]
                w = max(30, 7 * len(text.encode("cp932")) // 2 + 8)
                lines.append('    PUSHBUTTON "%s", %d, %d, %d, %d, 12, WS_GROUP | WS_TABSTOP' % (text, b, x, y, w))
                x += w + 2
        out += lines
        y += h + 2
    return out, y + 2


def dialog(tid, w, h, style, body, caption=None):
    s = ["%d DIALOGEX 0, 0, %d, %d" % (tid, w, h), "STYLE " + style]
    if caption:
        s.append('CAPTION "%s"' % caption)
    s += [FONT, "BEGIN"] + body + ["END", ""]
    return s


START_BUTTONS = {
    104: [10100, 10101, R(10106, 5), 10112],
    105: [10104, 10105, R(10102, 2), R(10106, 3), 10112],
    106: [10104, 10105, R(10102, 2), R(10106, 3)],
    107: [10104, 10105, R(10106, 3)],
    108: [R(10106, 5), 10112],
    109: [R(10106, 3)],
    111: [11400, 11401],
}
START_CAPTIONS = {104: "開始行・終了行 設定", 105: "開始行・終了行 設定", 106: "開始行・終了行 設定",
                  107: "開始行・終了行 設定", 108: "開始行・終了行 設定", 109: "処理開始",
                  110: "処理開始", 111: "ﾀｲﾌﾟ範囲指定"}


def main():
    rc = ["// Generated by app/shell/pages/gen_pages.py: the main dialog, its menu and hints, the",
          "// container, conversion and utility pages, the start dialogs and screens 121, 132, 1022.",
          "#include <windows.h>", "#include <commctrl.h>", "", "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT", ""]
    rc += open(os.path.join(HERE, "main_dialog.rc.in"), encoding="utf-8").read().splitlines()
    rc.append("")
    for tid, t1, h1, t2, y2, h2, ay in CONTAINERS:
        body = ['    CONTROL "", %d, "SysTabControl32", WS_TABSTOP, 3, 3, 302, %d' % (t1, h1),
                '    CONTROL "", 8000, "Static", SS_LEFT, 125, %d, 50, 25' % ay,
                '    CONTROL "", %d, "SysTabControl32", WS_TABSTOP, 3, %d, 302, %d' % (t2, y2, h2)]
        rc += dialog(tid, 311, 251, CHILD, body)
    rc += dialog(1021, 306, 246, CHILD, ['    CONTROL "", 4020, "SysTabControl32", WS_TABSTOP, 2, 2, 304, 244'])
    for tid, tab in ((2050, 4022), (2051, 4023), (2052, 4024)):
        rc += dialog(tid, 296, 166, CHILD, ['    CONTROL "", %d, "SysTabControl32", WS_TABSTOP, 3, 10, 285, 150' % tab])
    for tid, tab in ((2600, 4025), (2601, 4026)):
        rc += dialog(tid, 286, 141, CHILD, ['    CONTROL "", %d, "SysTabControl32", WS_TABSTOP, 3, 3, 277, 137' % tab])
    rc += dialog(1022, 367, 109, POPUP, [
        '    CONTROL "", 4021, "SysTabControl32", WS_TABSTOP, 5, 5, 295, 100',
        '    DEFPUSHBUTTON "実行(&S)", 7001, 306, 8, 56, 14', '    PUSHBUTTON "戻る(&B)", 7003, 306, 26, 56, 14',
        '    PUSHBUTTON "ﾍﾙﾌﾟ(&H)", 7005, 306, 44, 56, 14'], "ﾕｰﾃｨﾘﾃｨｰ選択")
    for tid in sorted(PAGES):
        # The utility pages sit inside a tab of a tab: their rows end further left.
        if 2602 <= tid <= 2607:
            # Inside the parameter input's narrower tab.
            body, h = rows_of(PAGES[tid], 266, 110)
        else:
            body, h = rows_of(PAGES[tid], 250 if 2100 <= tid < 2400 else 294)
        rc += dialog(tid, 296, max(h, 40), CHILD, body)
    for tid in range(104, 112):
        if tid == 110:
            body, h = ['    LTEXT "処理を開始します", 10111, 10, 10, 150, 10'], 30
        else:
            body, h = rows_of(START_BUTTONS[tid])
            if 10112 in START_BUTTONS[tid]:
                body = [l.replace('LTEXT "変換後', 'LTEXT "変換後').replace(', -1, 4', ', 10113, 4')
                        if "変換後" in l else l for l in body]
        text = "開始(&S)" if tid == 109 else "変換開始(&S)" if tid != 110 else "開始(&S)"
        bw = 300
        body += ['    DEFPUSHBUTTON "%s", 7002, %d, 6, 56, 14, WS_GROUP | WS_TABSTOP' % (text, bw),
                 '    PUSHBUTTON "戻る(&B)", 7003, %d, 24, 56, 14, WS_GROUP | WS_TABSTOP' % bw]
        if tid != 110:
            body.append('    PUSHBUTTON "ﾍﾙﾌﾟ(&H)", 7005, %d, 42, 56, 14, WS_GROUP | WS_TABSTOP' % bw)
        rc += dialog(tid, 362, max(h, 62), POPUP, body, START_CAPTIONS[tid])
    body, h = rows_of([5300, 11500])
    body += ['    DEFPUSHBUTTON "開始(&S)", 7008, 230, 6, 56, 14, WS_GROUP | WS_TABSTOP',
             '    PUSHBUTTON "戻る(&B)", 7003, 230, 24, 56, 14, WS_GROUP | WS_TABSTOP',
             '    PUSHBUTTON "ﾍﾙﾌﾟ(&H)", 7005, 230, 42, 56, 14, WS_GROUP | WS_TABSTOP']
    rc += dialog(121, 292, max(h, 62), POPUP, body, "RERARID文書媒体初期化")
    rc += dialog(132, 296, 60, CHILD, [
        '    LTEXT "ＤＡＯがインストールされていません。", -1, 10, 8, 250, 10',
        '    LTEXT "今すぐインストールしますか。", -1, 10, 22, 250, 10',
        '    PUSHBUTTON "ｲﾝｽﾄｰﾙを実行(&I)", 6307, 10, 38, 90, 14, WS_GROUP | WS_TABSTOP'])
    with open(os.path.join(HERE, "pages.rc"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(rc) + "\n")

    ids = sorted(PAGES) + [c[0] for c in CONTAINERS] + [1021, 1022, 2050, 2051, 2052, 2600, 2601] + list(range(104, 112)) + [121, 132]
    h = ["// Generated by app/shell/pages/gen_pages.py: the templates pages.rc holds.", "#pragma once",
         "#include <cstdint>", "", "namespace pages {", "",
         "// Conversion, communication-data and utility pages.",
         "constexpr uint16_t kFieldPages[] = {" + ", ".join(str(i) for i in sorted(PAGES)) + "};",
         "// Container pages with their tabs.",
         "constexpr uint16_t kContainerPages[] = {" + ", ".join(str(c[0]) for c in CONTAINERS) +
         ", 1021, 2050, 2051, 2052, 2600, 2601};",
         "// Popups: utility selection, start dialogs, medium initialisation.",
         "constexpr uint16_t kPopupPages[] = {1022, 104, 105, 106, 107, 108, 109, 110, 111, 121};",
         "constexpr uint16_t kNoDaoPage = 132;", "constexpr uint16_t kMainDialog = 100;",
         "constexpr uint16_t kMainMenu = 16000;", "", "}  // namespace pages", ""]
    with open(os.path.join(HERE, "pageids.h"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(h))


main()
