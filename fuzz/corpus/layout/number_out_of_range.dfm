object Form1: TForm1
  object Image1: TImage
    Left = 99999999999
  end
end
