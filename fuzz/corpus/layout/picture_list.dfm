object Form1: TForm1
  BorderWidth = 2
  ClientHeight = 120
  ClientWidth = 330
  object Image1: TImage
    Align = alLeft
    AutoSize = True
    Picture.Data = SHEPHERD
    Transparent = True
  end
  object Label1: TLabel
    Caption = 'a'#13#10'b' + 'c'
    WordWrap = True
    Font.Height = -20
    Font.Style = [fsBold, fsItalic]
  end
  object ImageList1: TImageList
    Height = 120
    Width = 106
    Bitmap = CELLS
  end
  object BitBtnExit: TBitBtn
    Kind = bkIgnore
    Caption = '&Go'
  end
end
