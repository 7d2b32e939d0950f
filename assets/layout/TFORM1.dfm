// The main window: its own properties, then its thirteen components in creation order.
// Pictures name BITMAP resources; handlers name methods that TForm1 publishes.
object Form1: TForm1
  Left = 243
  Top = 266
  BorderIcons = []
  BorderStyle = bsDialog
  BorderWidth = 2
  Caption = 'Z O D I'
  ClientHeight = 465
  ClientWidth = 912
  Color = clGreen
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  KeyPreview = True
  Visible = True
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  OnKeyDown = FormKeyDown
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 765
    Height = 465
    Align = alLeft
    AutoSize = True
    IncrementalDisplay = True
    Picture.Data = LANDSCAPE
  end
  object Label1: TLabel
    Left = 72
    Top = 0
    Width = 607
    Height = 73
    Caption = 'ПОЗДРАВЛЯЕМ  !!!'
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clYellow
    Font.Height = -64
    Font.Name = 'Microsoft Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    Transparent = True
    Visible = False
  end
  object Label2: TLabel
    Left = 24
    Top = 336
    Width = 713
    Height = 55
    Caption = 'ТЫ - НАСТОЯЩИЙ ПАСТУХ !!!'
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clYellow
    Font.Height = -48
    Font.Name = 'Microsoft Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    Transparent = True
    Visible = False
  end
  object Image2: TImage
    Left = 280
    Top = 72
    Width = 145
    Height = 201
    AutoSize = True
    Center = True
    IncrementalDisplay = True
    Picture.Data = SHEPHERD
    Stretch = True
    Transparent = True
    Visible = False
  end
  object Image3: TImage
    Left = 765
    Top = 0
    Width = 170
    Height = 468
    Picture.Data = PANEL
  end
  object Label3: TLabel
    Left = 770
    Top = 32
    Width = 131
    Height = 19
    Alignment = taCenter
    Caption = 'ПРАВИЛА ИГРЫ'
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clRed
    Font.Height = -16
    Font.Name = 'Arial'
    Font.Style = [fsBold]
    Layout = tlCenter
    ParentFont = False
    Transparent = True
  end
  object Label4: TLabel
    Left = 763
    Top = 89
    Width = 146
    Height = 273
    Caption =
      'Белые овцы ходят только вправо, а чёрные – только влево. ' +
      'Ходить можно на соседнее свободное место или прыжком ' +
      'через одну овцу. Цель игры – перевести белых овец ' +
      'направо, а чёрных налево. '
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clWhite
    Font.Height = -15
    Font.Name = 'Comic Sans MS'
    Font.Style = [fsBold]
    ParentFont = False
    Transparent = True
    WordWrap = True
  end
  object Label5: TLabel
    Left = 772
    Top = 424
    Width = 153
    Height = 33
    Alignment = taCenter
    AutoSize = False
    Caption = 'Автор: команда Vusk, Минск, 2026'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWhite
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    Layout = tlCenter
    ParentFont = False
    Transparent = True
    WordWrap = True
  end
  object BitBtnExit: TBitBtn
    Left = 184
    Top = 408
    Width = 75
    Height = 25
    Caption = '< Exit'
    TabOrder = 0
    OnClick = BitBtnExitClick
    Kind = bkIgnore
  end
  object BitBtnNewGame: TBitBtn
    Left = 528
    Top = 408
    Width = 75
    Height = 25
    TabOrder = 1
    OnClick = BitBtnNewGameClick
    Kind = bkRetry
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 500
    OnTimer = Timer1Timer
  end
  object ImageList1: TImageList
    AllocBy = 2
    DrawingStyle = dsTransparent
    Height = 120
    Width = 106
    Left = 64
    Bitmap = CELLS
  end
  object Timer2: TTimer
    Enabled = False
    Interval = 100
    Left = 32
    OnTimer = Timer2Timer
  end
end
