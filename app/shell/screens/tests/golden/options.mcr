Dim LastError As Long

ScreenON

LastError= ConvBegin
If LastError <> SUCCESS Then GoTo ExitMacro

Kill "C:\LOG\RUN.LOG   "                ' ﾛｸﾞﾌｧｲﾙの削除
Call ConvParam("LOG", "C:\LOG\RUN.LOG") ' ﾛｸﾞﾌｧｲﾙの設定

'---------------------------------------
' PTOS順編成 ==> 標準ﾃｷｽﾄ形式

If MsgBox("PTOS順編成 ==> 標準ﾃｷｽﾄ形式 を開始します。"+Chr(13)+ _
          "よろしいですか？",vbYesNo+vbQuestion) <> vbYes Then GoTo ExitMacro

Call ConvParam("DSP", "表示")           ' ﾏｸﾛ変換時画面表示 - 非表示 / 表示

' オプション設定
Call ConvParam("OPT-PTOS_HDD", "使用する") ' PTOS_HDD機能
                                             ' 使用しない(標準値)
                                             ' 使用する
Call ConvParam("OPT-HDD_NO", "IDE-HDD2-1") ' PTOS-HDDデバイス
                                             ' IDE-HDDd-p
                                             ' SCSI-HDDd-p
                                             '   (d:デバイス番号)
                                             '   (p:パーティション番号)
Call ConvParam("OPT-EOFWRT", "付加する") ' ﾃｷｽﾄ変換時の末尾[EOF]書込
                                             ' 付加しない(標準値)
                                             ' 付加する
Call ConvParam("OPT-DKCHG", "変更する") ' ﾃﾞｰﾀ形式強制変更
                                             ' 変更しない(標準値)
                                             ' 変更する
Call ConvParam("OPT-TRKFLG", "しない")  ' ﾄﾗｯｸまたがり許可
                                             ' する(標準値)
                                             ' しない
Call ConvParam("OPT-AD2000", "２桁")    ' 2000年対応変換の方法
                                             ' ４桁 : ４桁に増やす
                                             ' ２桁 : ２桁のままでｎｎを引く(和暦変換)
Call ConvParam("OPT-ADYY", "88")        ' 年から引く値(和暦変換) - 標準値 = 88(平成)

' 特殊漢字設定
Call ConvParam("GF", "C:\GAIJI\USER.TBL") ' 特殊漢字名
Call ConvParam("GC", "YES")             ' 外字ﾃｰﾌﾞﾙの使用
                                             ' YES
                                             ' NO

Call ConvParam("PG", "PGIBTOTXT")       ' PTOS順編成 ==> 標準ﾃｷｽﾄ形式
Call ConvParam("MF", "C:\DATA\CUST.CSV") ' MS-DOSﾌｧｲﾙ名
Call ConvParam("ES", "YES")             ' 文字列中の空白削除
                                             ' YES = する
                                             ' NO  = しない
Call ConvParam("CL", "NO")              ' 改行文字の付加
                                             ' YES = 付加する
                                             ' NO  = 付加しない
Call ConvParam("ID", "FDD0")            ' IBMﾄﾞﾗｲﾌﾞ(LANPLANﾄﾞﾗｲﾌﾞと兼用)
Call ConvParam("KC", "JEF(12P)")        ' 漢字ｺｰﾄﾞ
                                             ' NO       = 漢字変換しない
                                             ' INTERNAL = NEC内部
                                             ' JIPS(E)  = NEC JIPS(E)
                                             ' IBM      = IBM標準
                                             ' JEF(9P)  = 富士通JEF(9P)
                                             ' JEF(12P) = 富士通JEF(12P)
                                             ' KEIS     = 日立KEIS
                                             ' MELCOM   = 三菱MELCOM
                                             ' HAYAC    = SHARP HAYAC
                                             ' JIS      = JIS標準
Call ConvParam("IF", "CUSTMAST")        ' IBMﾌｧｲﾙ名(LANPLANﾌｧｲﾙ名と兼用)
Call ConvParam("SR", "1")               ' 開始行(1～999999)
Call ConvParam("ER", "999999")          ' 終了行(1～999999)
Call ConvParam("DM", "CHECK")           ' 二重登録時の処置
                                             ' CHECK  = 確認
                                             ' STOP   = 中止
                                             ' DELETE = 削除後変換
                                             ' PLUS   = 既存ﾌｧｲﾙに追加
                                             ' HENKAN = 既存ﾌｧｲﾙに変換
Call ConvParam("SHELL", "NOTEPAD")      ' 変換後に内容を確認する

if ConvInput(INP_DIALOG) = vbCancel Then Goto ExitMacro

LastError = ConvStart
If LastError <> SUCCESS Then GoTo ExitMacro

ExitMacro:
If LastError <> SUCCESS Then ConvMessage(LastError)

ConvEnd
